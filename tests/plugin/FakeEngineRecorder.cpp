// An engine library that records how it is fed (to the file named by FAKE_ENGINE_LOG) and answers
// with fixed parameters, counts and one report entry of every kind, the corrupted frame with its reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One report row. The answers always give param2 as 0.0, so it is not stored.
struct Entry {
    int32_t frame, type, param1;
    int64_t offset;
};

// Fifteen rows. GetCorruptedFramesReport hands them out by index, and only the row with type 0
// gets a reason text from GetCorruptedFrameReason.
constexpr Entry Entries[] = {
    {3, 0, 0, 0x800},  {1, 1, 0, 0},   {1, 2, 0, 0},    {4, 3, 1, 4096},  {1, 4, 0, 0},
    {5, 5, 0, 8192},   {1, 6, 0, 0},   {6, 7, 32000, 9000}, {7, 8, 0, 9100}, {8, 9, 6, 9200},
    {9, 10, 1, 9300},  {10, 11, 0, 9400}, {11, 12, 77, 0}, {12, 13, 5, 0x1234}, {13, 99, 0, 0},
};
// The count comes from the array size, so a new row extends both the corrupted count and the index
// bound of the report calls.
constexpr int32_t EntryCount = int32_t(sizeof Entries / sizeof Entries[0]);
// Cleared by InitializeValidator and ResetValidator and set by AddData. Until data arrives,
// GetInitialParameters fails and the corrupted count is 0, like an engine that has parsed nothing.
bool fed = false;

} // namespace

EXPORT int32_t InitializeValidator() { fed = false; return 0; }
EXPORT int32_t ResetValidator() { fed = false; return 0; }
EXPORT int32_t UninitializeValidator() { return 0; }
EXPORT int32_t AddData(const uint8_t* data, int32_t size, int32_t endOfStream)
{
    // Appends one line per call and closes the file each time, so earlier lines are on disk even
    // if the process ends abruptly. For example, a non-null 4096-byte buffer that is not the end
    // gives "1 4096 0".
    if (const char* path = std::getenv("FAKE_ENGINE_LOG"))
        if (FILE* log = std::fopen(path, "a")) {
            std::fprintf(log, "%d %d %d\n", data != nullptr, size, endOfStream);
            std::fclose(log);
        }
    fed = true;
    return 0;
}
EXPORT int32_t GetInitialParameters(int32_t* profile, int32_t* frequency, int32_t* channels)
{
    // Before any data the outputs are left untouched and -3 is returned.
    if (!fed)
        return -3;
    *profile = 1;
    *frequency = 48000;
    *channels = 0;
    return 0;
}
// The decoded count always fails with -1 and leaves its output unset. Parsed and with-errors
// counts are fixed at 10 and 4.
EXPORT int32_t GetDecodedFramesCount(int32_t*) { return -1; }
EXPORT int32_t GetParsedFramesCount(int32_t* count) { *count = 10; return 0; }
EXPORT int32_t GetCorruptedFramesCount(int32_t* count) { *count = fed ? EntryCount : 0; return 0; }
EXPORT int32_t GetTotalFramesWithErrorsCount(int32_t* count) { *count = 4; return 0; }
EXPORT int32_t GetCorruptedFramesReport(uint32_t index, int32_t* frame, int32_t* type, int32_t* param1, double* param2,
                                        int64_t* offset)
{
    // The index is unsigned, so any value at or past the table size gets -4.
    if (index >= uint32_t(EntryCount))
        return -4;
    *frame = Entries[index].frame;
    *type = Entries[index].type;
    *param1 = Entries[index].param1;
    *param2 = 0.0;
    *offset = Entries[index].offset;
    return 0;
}
EXPORT int32_t GetCorruptedFrameReason(uint32_t index, char* reason, int32_t size)
{
    if (index >= uint32_t(EntryCount))
        return -4;
    // snprintf truncates the reason to size-1 characters plus a terminator. A size of 0 writes
    // nothing.
    std::snprintf(reason, size_t(size), "%s", Entries[index].type == 0 ? "Reserved code book" : "");
    return 0;
}
// Every parameter id reads as enabled (1).
EXPORT int32_t GetValidationParameterState(int32_t, uint8_t* state) { *state = 1; return 0; }
EXPORT int32_t SetValidationParameterState(int32_t, int32_t) { return 0; }
