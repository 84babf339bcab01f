#pragma once
#include "DynamicLibrary.h"
#include "tessaly.h"

#include <cstdint>
#include <string>
#include <vector>

// libqv_tessaly.so loaded from the build's bin folder the way the plug-in loads it, and one validation
// run through its exports.
struct EngineLibrary {
    DynamicLibrary library;
    InitializeValidator_fn InitializeValidator = nullptr;
    UninitializeValidator_fn UninitializeValidator = nullptr;
    ResetValidator_fn ResetValidator = nullptr;
    AddData_fn AddData = nullptr;
    GetInitialParameters_fn GetInitialParameters = nullptr;
    GetDecodedFramesCount_fn GetDecodedFramesCount = nullptr;
    GetCorruptedFramesCount_fn GetCorruptedFramesCount = nullptr;
    GetCorruptedFramesReport_fn GetCorruptedFramesReport = nullptr;
    GetValidationParameterState_fn GetValidationParameterState = nullptr;
    SetValidationParameterState_fn SetValidationParameterState = nullptr;
    GetParsedFramesCount_fn GetParsedFramesCount = nullptr;
    GetTotalFramesWithErrorsCount_fn GetTotalFramesWithErrorsCount = nullptr;

    static std::string Path() { return std::string(FRAMESCOPE_BIN_DIR) + "/libqv_tessaly.so"; }

    bool Load()
    {
        if (!library.Load(Path()))
            return false;
#define BIND(name) name = library.Function<name##_fn>(#name)
        BIND(InitializeValidator);
        BIND(UninitializeValidator);
        BIND(ResetValidator);
        BIND(AddData);
        BIND(GetInitialParameters);
        BIND(GetDecodedFramesCount);
        BIND(GetCorruptedFramesCount);
        BIND(GetCorruptedFramesReport);
        BIND(GetValidationParameterState);
        BIND(SetValidationParameterState);
        BIND(GetParsedFramesCount);
        BIND(GetTotalFramesWithErrorsCount);
#undef BIND
        return InitializeValidator && UninitializeValidator && ResetValidator && AddData && GetInitialParameters &&
               GetDecodedFramesCount && GetCorruptedFramesCount && GetCorruptedFramesReport &&
               GetValidationParameterState && SetValidationParameterState && GetParsedFramesCount &&
               GetTotalFramesWithErrorsCount;
    }
};

struct RunResult {
    int32_t parsed = 0, decoded = 0, entries_count = 0, total_with_errors = 0;
    int32_t initial_result = 0, profile = 0, frequency = 0, channels = 0;
    std::vector<vector_element> entries;
};

// Feeds the bytes in pieces (the last with the end of stream) after a reset, as the plug-in does.
inline RunResult RunStream(EngineLibrary& engine, const std::vector<uint8_t>& bytes, size_t piece)
{
    engine.ResetValidator();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t n = std::min(piece, bytes.size() - at);
        engine.AddData(bytes.data() + at, static_cast<int32_t>(n), at + n == bytes.size());
    }
    if (bytes.empty())
        engine.AddData(nullptr, 0, 1);
    RunResult r;
    engine.GetParsedFramesCount(&r.parsed);
    engine.GetDecodedFramesCount(&r.decoded);
    engine.GetCorruptedFramesCount(&r.entries_count);
    engine.GetTotalFramesWithErrorsCount(&r.total_with_errors);
    r.initial_result = engine.GetInitialParameters(&r.profile, &r.frequency, &r.channels);
    r.entries.resize(static_cast<size_t>(r.entries_count));
    for (uint32_t i = 0; i < r.entries.size(); ++i) {
        auto& e = r.entries[i];
        engine.GetCorruptedFramesReport(i, &e.StreamFrameIndex, &e.ReportType, &e.Param1, &e.Param2, &e.Offset);
    }
    return r;
}
