// An engine library that lacks SetValidationParameterState: eleven of the twelve exports.
#include <cstdint>

// Exports use C linkage and default visibility, so a loader finds each one by its plain name.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t InitializeValidator() { return 0; }
EXPORT int32_t ResetValidator() { return 0; }
EXPORT int32_t UninitializeValidator() { return 0; }
EXPORT int32_t AddData(const uint8_t*, int32_t, int32_t) { return 0; }
// Every call answers 0 without writing its outputs, except this one (-3) and the report query
// (-4). SetValidationParameterState is the one export left out.
EXPORT int32_t GetInitialParameters(int32_t*, int32_t*, int32_t*) { return -3; }
EXPORT int32_t GetDecodedFramesCount(int32_t*) { return 0; }
EXPORT int32_t GetParsedFramesCount(int32_t*) { return 0; }
EXPORT int32_t GetCorruptedFramesCount(int32_t*) { return 0; }
EXPORT int32_t GetTotalFramesWithErrorsCount(int32_t*) { return 0; }
EXPORT int32_t GetCorruptedFramesReport(uint32_t, int32_t*, int32_t*, int32_t*, double*, int64_t*) { return -4; }
EXPORT int32_t GetValidationParameterState(int32_t, uint8_t*) { return 0; }
