// The validation engine on arbitrary bytes. The first byte chooses the piece size. Two checks: the
// scanner finds the same frames and junk whether the bytes come whole or in pieces, and the engine
// with the real decoder takes any bytes in any pieces without reading or writing out of bounds.
#include "CAACVal.h"
#include "CValidator.h"
#include "FuzzCheck.h"
#include "LogDebugMessage.h"
#include "meliora.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct ScanResult {
    std::vector<std::pair<int32_t, int64_t>> frames;
    int64_t end_junk = 0;
    bool operator==(const ScanResult&) const = default;
};

ScanResult Scan(const uint8_t* data, size_t size, size_t piece)
{
    tessaly::CAACVal scanner(4096);
    ScanResult result;
    auto take = [&] {
        while (scanner.GetNextAACFrame()) {
            result.frames.emplace_back(scanner.CurrentLength(), scanner.JunkBeforeCurrent());
            scanner.ReleaseAACFrame();
        }
    };
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        scanner.Append(data + at, static_cast<int32_t>(n));
        if (at + n == size)
            scanner.SetEndOfStream();
        take();
    }
    scanner.SetEndOfStream();
    take();
    scanner.GetRemainingJunk();
    result.end_junk = scanner.JunkBeforeCurrent();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const size_t piece = 1 + data[0] % 97;
    ++data;
    --size;
    FuzzCheck(Scan(data, size, size + 1) == Scan(data, size, piece));

    // One engine for every input, reset in between; its diagnostic lines go nowhere, since sending
    // them to the system log would cost more than the validation itself.
    static const bool quiet = (SetDebugLogHook([](std::string_view) {}), true);
    static tessaly::CValidator engine(open_AACin_Audio_stream_ex);
    static const bool ready = quiet && engine.InitializeValidator() == 0;
    if (!ready)
        return 0;
    engine.ResetValidator();
    engine.SetValidationParameterState(size > 0 ? data[0] % 15 : 0, size % 2);
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        engine.AddData(data + at, static_cast<int32_t>(n), at + n == size);
    }
    if (size == 0)
        engine.AddData(nullptr, 0, true);
    // One verdict per frame taken, and a reason for every corrupted one.
    int32_t parsed = 0, decoded = 0, with_errors = 0, corrupted = 0;
    engine.GetParsedFramesCount(&parsed);
    engine.GetDecodedFramesCount(&decoded);
    engine.GetTotalFramesWithErrorsCount(&with_errors);
    engine.GetCorruptedFramesCount(&corrupted);
    FuzzCheck(decoded + with_errors == parsed);
    vector_element entry{};
    char reason[256];
    for (int32_t i = 0; i <= corrupted; ++i) {
        if (engine.GetCorruptedFramesReport(static_cast<uint32_t>(i), entry) != 0)
            continue;
        FuzzCheck(engine.GetCorruptedFrameReason(static_cast<uint32_t>(i), reason, sizeof reason) == 0 &&
                  (entry.ReportType != CORRUPTED_FRAME || reason[0] != '\0'));
    }
    return 0;
}
