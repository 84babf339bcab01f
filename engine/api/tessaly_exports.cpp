// The exports: each traps its own failures and acts on the library's one validator.
#include "CValidator.h"
#include "LogDebugMessage.h"
#include "tessaly.h"

#include <string>

namespace {

// A function-local static, so the one validator is built on the first export call and not at
// library load, and it opens its decoder streams through open_AACin_Audio_stream_ex.
tessaly::CValidator& Engine()
{
    static tessaly::CValidator engine(open_AACin_Audio_stream_ex);
    return engine;
}

// Engine() is called inside the try, so an exception from constructing the validator is caught as
// well; any exception becomes an "Error in <name> call..." log line and TESSALY_ERR_FAILED, and no
// C++ exception reaches a C caller, while the engine's own result codes pass through unchanged.
template <typename Call> int32_t Guarded(const char* name, Call call)
{
    try {
        return call(Engine());
    } catch (...) {
        LogDebugMessage(std::string("Error in ") + name + " call...\n");
        return TESSALY_ERR_FAILED;
    }
}

} // namespace

extern "C" {

int32_t InitializeValidator(void)
{
    return Guarded("InitializeValidator", [](auto& e) { return e.InitializeValidator(); });
}

int32_t UninitializeValidator(void)
{
    return Guarded("UninitializeValidator", [](auto& e) { return e.UninitializeValidator(); });
}

int32_t ResetValidator(void)
{
    return Guarded("ResetValidator", [](auto& e) { return e.ResetValidator(); });
}

int32_t AddData(const uint8_t* Data, int32_t Size, int32_t EndOfStream)
{
    // Only the low byte counts: 0x100 means false, while 0x01 and 0xFF01 mean true.
    const bool end = (EndOfStream & 0xFF) != 0;
    return Guarded("AddData", [&](auto& e) { return e.AddData(Data, Size, end); });
}

int32_t GetInitialParameters(int32_t* Profile, int32_t* Frequency, int32_t* Channels)
{
    return Guarded("GetInitialParameters",
                   [&](auto& e) { return e.GetInitialParameters(Profile, Frequency, Channels); });
}

int32_t GetDecodedFramesCount(int32_t* Count)
{
    return Guarded("GetDecodedFramesCount", [&](auto& e) { return e.GetDecodedFramesCount(Count); });
}

int32_t GetParsedFramesCount(int32_t* Count)
{
    return Guarded("GetParsedFramesCount", [&](auto& e) { return e.GetParsedFramesCount(Count); });
}

int32_t GetCorruptedFramesCount(int32_t* Count)
{
    return Guarded("GetCorruptedFramesCount", [&](auto& e) { return e.GetCorruptedFramesCount(Count); });
}

int32_t GetTotalFramesWithErrorsCount(int32_t* Count)
{
    return Guarded("GetTotalFramesWithErrorsCount",
                   [&](auto& e) { return e.GetTotalFramesWithErrorsCount(Count); });
}

int32_t GetCorruptedFramesReport(uint32_t CorruptedIndex, int32_t* StreamFrameIndex, int32_t* ReportType,
                                 int32_t* Param1, double* Param2, int64_t* Offset)
{
    // The engine fills a local entry, and the caller's outputs are written only on TESSALY_OK.
    // Each null pointer is skipped, so a caller may ask for just the fields it needs.
    return Guarded("GetCorruptedFramesReport", [&](auto& e) {
        vector_element entry{};
        const int32_t result = e.GetCorruptedFramesReport(CorruptedIndex, entry);
        if (result != TESSALY_OK)
            return result;
        if (StreamFrameIndex != nullptr)
            *StreamFrameIndex = entry.StreamFrameIndex;
        if (ReportType != nullptr)
            *ReportType = entry.ReportType;
        if (Param1 != nullptr)
            *Param1 = entry.Param1;
        if (Param2 != nullptr)
            *Param2 = entry.Param2;
        if (Offset != nullptr)
            *Offset = entry.Offset;
        return result;
    });
}

int32_t GetCorruptedFrameReason(uint32_t CorruptedIndex, char* Reason, int32_t Size)
{
    return Guarded("GetCorruptedFrameReason",
                   [&](auto& e) { return e.GetCorruptedFrameReason(CorruptedIndex, Reason, Size); });
}

int32_t GetValidationParameterState(int32_t ValidationIndex, uint8_t* State)
{
    return Guarded("GetValidationParameterState",
                   [&](auto& e) { return e.GetValidationParameterState(ValidationIndex, State); });
}

int32_t SetValidationParameterState(int32_t ValidationIndex, int32_t State)
{
    // The same low-byte rule as EndOfStream applies, so a State of 256 turns the check off.
    const bool on = (State & 0xFF) != 0;
    return Guarded("SetValidationParameterState",
                   [&](auto& e) { return e.SetValidationParameterState(ValidationIndex, on); });
}

} // extern "C"
