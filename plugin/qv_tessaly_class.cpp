/*
 * Loads the validation engine as a shared library at run time and forwards each validator call to
 * an entry point bound from it, turning failures into -1 with a log line. InitializeLib must
 * succeed before any validator call does anything. It checks that both the engine and decoder
 * files sit in the given folder, loads the engine, then binds the entries through FExports.Bind,
 * which answers the name of an entry it could not find. Any failure on that path unbinds
 * everything. UninitializeLib resets the entries before releasing the library handle, and the
 * destructor calls it. Most wrappers go through CallEntry, which also catches exceptions thrown
 * inside the engine call.
 */
#include "qv_tessaly_class.h"

#include "FileUtils.h"
#include "LogDebugMessage.h"

#include <string_view>

namespace {

// Calls a bound entry point; an unbound one or a failure inside the call answers -1.
template <typename Fn, typename... Args>
int32_t CallEntry(Fn function, std::string_view wrapper, Args... args)
{
    // An unbound entry tests false, as it does before InitializeLib succeeds and after
    // UninitializeLib resets FExports, so calls made then end here without touching the engine.
    if (!function) {
        LogDebugMessage("Error in Tqv_tessaly_class." + std::string(wrapper) + " - function not initialized.");
        return -1;
    }
    try {
        // Arguments are passed on by value, so the wrappers' reference outputs reach the engine as
        // pointers taken by the caller.
        return function(args...);
    } catch (...) {
        LogDebugMessage("Error in Tqv_tessaly_class." + std::string(wrapper) + " call...");
        return -1;
    }
}

} // namespace

Tqv_tessaly_class::~Tqv_tessaly_class()
{
    // A destructor cannot report failure, so a nonzero answer is only logged.
    if (UninitializeLib() != 0)
        LogDebugMessage("tsv: Error in Tqv_tessaly_class.Destroy - cannot uninitialize the library.");
}

int32_t Tqv_tessaly_class::InitializeLib(const std::string& ModulePath)
{
    try {
        FValidationLibPath = ModulePath;
        // Makes the folder end in a slash so file names can be appended: "/opt/x" becomes
        // "/opt/x/", "/opt/x/" stays as it is, and an empty path becomes "/".
        if (FValidationLibPath.empty() || FValidationLibPath.back() != '/')
            FValidationLibPath += '/';
        // Both files must be present even though only the engine is loaded here; the decoder is
        // only checked for existence. A call that fails here returns before the unbind below and
        // leaves any earlier binding in place.
        if (!FileExists(FValidationLibPath + EngineFileName) || !FileExists(FValidationLibPath + DecoderFileName)) {
            LogDebugMessage("tsv: Error in Tqv_tessaly_class.InitializeLib - Validation modules not found.");
            return -1;
        }
        // Drops the library bound by an earlier call, so a second successful InitializeLib
        // replaces that binding.
        UninitializeLib();
        FValidationLibName = FValidationLibPath + EngineFileName;
        // The handle stays in a local until Load succeeds, so this function does not leave
        // FValidationLibHandle holding a library that failed to load.
        auto library = std::make_unique<DynamicLibrary>();
        if (!library->Load(FValidationLibName)) {
            LogDebugMessage("tsv: Error in Tqv_tessaly_class.InitializeLib - Validation module cannot be loaded.");
            // FValidationLibName was set before loading; clearing it keeps ValidationLibName empty
            // while unbound.
            FValidationLibName.clear();
            return -1;
        }
        FValidationLibHandle = std::move(library);

        // The lambda reads FValidationLibHandle, which is why the handle is moved into the member
        // before binding.
        const std::string missing =
            FExports.Bind([this](const char* name) { return FValidationLibHandle->Symbol(name); }, false);
        if (!missing.empty()) {
            LogDebugMessage("tsv: Error in Tqv_tessaly_class.InitializeLib - Cannot load " + missing + " function.");
            // Unbinding resets FExports and releases the library, so a partial bind is not left
            // usable.
            UninitializeLib();
            return -1;
        }
        return 0;
    } catch (...) {
        LogDebugMessage("tsv: Error in Tqv_tessaly_class.InitializeLib call...");
        UninitializeLib();
        return -1;
    }
}

int32_t Tqv_tessaly_class::UninitializeLib()
{
    try {
        // Entries are reset before the handle is released so no entry points into an unloaded
        // library; FValidationLibPath is kept.
        FExports = {};
        FValidationLibHandle.reset();
        FValidationLibName.clear();
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t Tqv_tessaly_class::InitializeValidator()
{
    return CallEntry(FExports.InitializeValidator, "InitializeValidator");
}

int32_t Tqv_tessaly_class::ResetValidator()
{
    return CallEntry(FExports.ResetValidator, "ResetValidator");
}

int32_t Tqv_tessaly_class::UninitializeValidator()
{
    return CallEntry(FExports.UninitializeValidator, "UninitializeValidator");
}

int32_t Tqv_tessaly_class::AddData(const uint8_t* Data, int32_t Size, bool EndOfStream)
{
    // The engine takes end of stream as an int32 flag: -1 for the last chunk, 0 otherwise.
    return CallEntry(FExports.AddData, "AddData", Data, Size, EndOfStream ? int32_t(-1) : int32_t(0));
}

int32_t Tqv_tessaly_class::GetInitialParameters(int32_t& Profile, int32_t& Frequency, int32_t& Channels)
{
    // The outputs change only if the engine writes them; when the entry is unbound they keep the
    // caller's values.
    return CallEntry(FExports.GetInitialParameters, "GetInitialParameters", &Profile, &Frequency, &Channels);
}

int32_t Tqv_tessaly_class::GetDecodedFramesCount(int32_t& Count)
{
    return CallEntry(FExports.GetDecodedFramesCount, "GetDecodedFramesCount", &Count);
}

int32_t Tqv_tessaly_class::GetParsedFramesCount(int32_t& Count)
{
    return CallEntry(FExports.GetParsedFramesCount, "GetParsedFramesCount", &Count);
}

int32_t Tqv_tessaly_class::GetCorruptedFramesCount(int32_t& Count)
{
    return CallEntry(FExports.GetCorruptedFramesCount, "GetCorruptedFramesCount", &Count);
}

int32_t Tqv_tessaly_class::GetTotalFramesWithErrorsCount(int32_t& Count)
{
    return CallEntry(FExports.GetTotalFramesWithErrorsCount, "GetTotalFramesWithErrorsCount", &Count);
}

int32_t Tqv_tessaly_class::GetCorruptedFramesReport(uint32_t CorruptedIndex, int32_t& StreamFrameIndex,
                                                    int32_t& ReportType, int32_t& Param1, double& Param2,
                                                    int64_t& Offset)
{
    return CallEntry(FExports.GetCorruptedFramesReport, "GetCorruptedFramesReport", CorruptedIndex,
                     &StreamFrameIndex, &ReportType, &Param1, &Param2, &Offset);
}

int32_t Tqv_tessaly_class::GetCorruptedFrameReason(uint32_t CorruptedIndex, std::string& Reason)
{
    Reason.clear();
    // This wrapper does not use CallEntry: an unbound entry answers -1 with no log line, and an
    // exception from the engine is not caught here.
    if (!FExports.GetCorruptedFrameReason)
        return -1;
    // The buffer starts zeroed and its size, 256, is passed along as the limit for the text.
    char text[256] = {};
    const int32_t result = FExports.GetCorruptedFrameReason(CorruptedIndex, text, int32_t(sizeof text));
    // Reason is set only on 0; on any other result it stays empty from the clear above.
    if (result == 0)
        Reason = text;
    return result;
}

int32_t Tqv_tessaly_class::GetValidationParameterState(int32_t ValidationIndex, bool& State)
{
    // The engine reports the state as a byte; starting at 0 makes State false when the entry is
    // unbound or returns without writing.
    uint8_t state = 0;
    const int32_t result =
        CallEntry(FExports.GetValidationParameterState, "GetValidationParameterState", ValidationIndex, &state);
    State = state != 0;
    return result;
}

int32_t Tqv_tessaly_class::SetValidationParameterState(int32_t ValidationIndex, bool State)
{
    return CallEntry(FExports.SetValidationParameterState, "SetValidationParameterState", ValidationIndex,
                     State ? int32_t(1) : int32_t(0));
}
