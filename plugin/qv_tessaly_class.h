#pragma once
#include "DynamicLibrary.h"
#include "TessalyExports.h"

#include <cstdint>
#include <memory>
#include <string>

// Binding to the validation engine library, found at run time in the host program's folder with
// its decoder beside it. Each wrapper answers -1 (and logs) instead of calling an unbound entry.
class Tqv_tessaly_class {
public:
    static constexpr const char* EngineFileName = "libqv_tessaly.so";
    static constexpr const char* DecoderFileName = "libcv_meliora.so";

    Tqv_tessaly_class() = default;
    ~Tqv_tessaly_class();
    Tqv_tessaly_class(const Tqv_tessaly_class&) = delete;
    Tqv_tessaly_class& operator=(const Tqv_tessaly_class&) = delete;

    int32_t InitializeLib(const std::string& ModulePath);
    int32_t UninitializeLib();
    bool IsBound() const { return FValidationLibHandle != nullptr; }
    // Full path of the bound engine library; empty when unbound.
    const std::string& ValidationLibName() const { return FValidationLibName; }

    int32_t InitializeValidator();
    int32_t ResetValidator();
    int32_t UninitializeValidator();
    int32_t AddData(const uint8_t* Data, int32_t Size, bool EndOfStream);
    int32_t GetInitialParameters(int32_t& Profile, int32_t& Frequency, int32_t& Channels);
    int32_t GetDecodedFramesCount(int32_t& Count);
    int32_t GetParsedFramesCount(int32_t& Count);
    int32_t GetCorruptedFramesCount(int32_t& Count);
    int32_t GetTotalFramesWithErrorsCount(int32_t& Count);
    int32_t GetCorruptedFramesReport(uint32_t CorruptedIndex, int32_t& StreamFrameIndex, int32_t& ReportType,
                                     int32_t& Param1, double& Param2, int64_t& Offset);
    // The decoder's reason for a corrupted-frame entry; -1 with an engine that gives none.
    int32_t GetCorruptedFrameReason(uint32_t CorruptedIndex, std::string& Reason);
    int32_t GetValidationParameterState(int32_t ValidationIndex, bool& State);
    int32_t SetValidationParameterState(int32_t ValidationIndex, bool State);

private:
    std::string FValidationLibPath;
    std::string FValidationLibName;
    std::unique_ptr<DynamicLibrary> FValidationLibHandle;
    TessalyExports FExports;
};
