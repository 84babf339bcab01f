#pragma once
#include "DynamicLibrary.h"
#include "TessalyExports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

// libqv_tessaly.so loaded from the build's bin folder the way the plug-in loads it, and one validation
// run through its exports.
struct EngineLibrary : TessalyExports {
    DynamicLibrary library;

    static std::string Path() { return std::string(FRAMESCOPE_BIN_DIR) + "/libqv_tessaly.so"; }

    // Empty when the library loaded with every export; else why not.
    std::string Load()
    {
        if (!library.Load(Path()))
            return library.LastError();
        const std::string missing = Bind([this](const char* name) { return library.Symbol(name); }, true);
        return missing.empty() ? std::string() : Path() + " lacks " + missing;
    }
};

struct RunResult {
    int32_t parsed = 0, decoded = 0, entries_count = 0, total_with_errors = 0;
    int32_t initial_result = 0, profile = 0, frequency = 0, channels = 0;
    std::vector<vector_element> entries;
    std::vector<std::string> reasons;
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
    r.reasons.resize(r.entries.size());
    for (uint32_t i = 0; i < r.entries.size(); ++i) {
        auto& e = r.entries[i];
        engine.GetCorruptedFramesReport(i, &e.StreamFrameIndex, &e.ReportType, &e.Param1, &e.Param2, &e.Offset);
        char reason[256] = {};
        engine.GetCorruptedFrameReason(i, reason, sizeof reason);
        r.reasons[i] = reason;
    }
    return r;
}

// Damaged streams of the shared corpus, kept in the repository.
inline const std::filesystem::path kFixtures = std::filesystem::path(FRAMESCOPE_FIXTURES) / "damaged";
inline const std::filesystem::path kCorpus = FRAMESCOPE_CORPUS;

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A test suite sharing one loaded and initialised engine; each test fails with the reason when the
// built library does not load or initialise.
class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine = new EngineLibrary;
        failure = engine->Load();
        if (failure.empty() && engine->InitializeValidator() != 0)
            failure = "InitializeValidator failed";
        if (!failure.empty()) {
            delete engine;
            engine = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        if (engine != nullptr)
            engine->UninitializeValidator();
        delete engine;
        engine = nullptr;
    }
    void SetUp() override
    {
        if (engine == nullptr)
            GTEST_FAIL() << failure;
    }

    static inline EngineLibrary* engine = nullptr;
    static inline std::string failure;
};

using Event = std::tuple<int32_t, int32_t, int32_t, int64_t>; // type, frame, param1, offset

// What the engine's own scanner decides: independent of the decoder and of how the bytes were cut.
struct ScannerView {
    int32_t parsed, initial_result, profile, frequency, channels;
    std::vector<Event> events;
    bool operator==(const ScannerView&) const = default;
};

// A frame the decoder could not decode: its index, offset and the reason.
using Corrupted = std::tuple<int32_t, int64_t, std::string>;

// What the decoder decides, one verdict per frame the scanner took.
struct DecoderView {
    int32_t decoded, total_with_errors;
    std::vector<Corrupted> corrupted;
    bool operator==(const DecoderView&) const = default;
};

inline ScannerView Scanner(const RunResult& r)
{
    ScannerView v{r.parsed, r.initial_result, r.profile, r.frequency, r.channels, {}};
    for (const auto& e : r.entries) {
        if (e.ReportType != CORRUPTED_FRAME)
            v.events.emplace_back(e.ReportType, e.StreamFrameIndex, e.Param1, e.Offset);
        // Only a tag's entry carries a second value: its HLS timestamp, or -1.
        if (e.ReportType != MEDIA_TAG) {
            EXPECT_EQ(e.Param2, 0.0);
        }
    }
    return v;
}

inline DecoderView Decoder(const RunResult& r)
{
    DecoderView v{r.decoded, r.total_with_errors, {}};
    for (size_t i = 0; i < r.entries.size(); ++i)
        if (r.entries[i].ReportType == CORRUPTED_FRAME)
            v.corrupted.emplace_back(r.entries[i].StreamFrameIndex, r.entries[i].Offset, r.reasons[i]);
    // Every frame taken gets one verdict, and with every check on each failure has its entry.
    EXPECT_EQ(r.decoded + static_cast<int32_t>(v.corrupted.size()), r.parsed);
    EXPECT_EQ(r.total_with_errors, static_cast<int32_t>(v.corrupted.size()));
    return v;
}

inline void PrintTo(const ScannerView& v, std::ostream* os)
{
    *os << "parsed " << v.parsed << ", initial " << v.initial_result << " " << v.profile << "/" << v.frequency << "/"
        << v.channels << ", events";
    for (const auto& [type, frame, param1, offset] : v.events)
        *os << " (" << type << "," << frame << "," << param1 << "," << offset << ")";
}

inline void PrintTo(const DecoderView& v, std::ostream* os)
{
    *os << "decoded " << v.decoded << ", with errors " << v.total_with_errors << ", corrupted";
    for (const auto& [frame, offset, reason] : v.corrupted)
        *os << " (" << frame << "," << offset << "," << reason << ")";
}

// Feeds the stream whole and in pieces: neither the scanner's view nor the decoder's may change.
inline void ExpectSameWhateverThePieces(EngineLibrary& engine, const std::vector<uint8_t>& bytes,
                                        std::initializer_list<size_t> pieces)
{
    const RunResult whole = RunStream(engine, bytes, std::max<size_t>(bytes.size(), 1));
    const DecoderView decoded = Decoder(whole);
    for (size_t piece : pieces) {
        if (piece >= bytes.size())
            continue;
        SCOPED_TRACE("in pieces of " + std::to_string(piece));
        const RunResult cut = RunStream(engine, bytes, piece);
        EXPECT_EQ(Scanner(cut), Scanner(whole));
        EXPECT_EQ(Decoder(cut), decoded);
    }
}

inline void ExpectSameWhateverThePieces(EngineLibrary& engine, const std::filesystem::path& path,
                                        std::initializer_list<size_t> pieces)
{
    SCOPED_TRACE(path.filename().string());
    ExpectSameWhateverThePieces(engine, ReadFile(path), pieces);
}

