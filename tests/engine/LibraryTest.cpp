#include "EngineLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(FRAMESCOPE_FIXTURES) / "engine";
const fs::path kCorpus = FRAMESCOPE_CORPUS;

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine = new EngineLibrary;
        if (!engine->Load() || engine->InitializeValidator() != 0) {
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
            GTEST_SKIP() << EngineLibrary::Path() << " is not built";
    }

    static EngineLibrary* engine;
};

EngineLibrary* LibraryTest::engine = nullptr;

using Event = std::tuple<int32_t, int32_t, int32_t, int64_t>; // type, frame, param1, offset

// What the engine's own scanner decides: independent of the decoder and of how the bytes were cut.
struct ScannerView {
    int32_t parsed, initial_result, profile, frequency, channels;
    std::vector<Event> events;
    bool operator==(const ScannerView&) const = default;
};

// What the decoder's steps decide. A corrupted frame's offset is that of the last frame scanned
// before the step, so only its index is kept.
struct DecoderView {
    int32_t decoded, total_with_errors;
    std::vector<int32_t> corrupted;
    bool operator==(const DecoderView&) const = default;
};

ScannerView Scanner(const RunResult& r)
{
    ScannerView v{r.parsed, r.initial_result, r.profile, r.frequency, r.channels, {}};
    for (const auto& e : r.entries) {
        if (e.ReportType != CORRUPTED_FRAME)
            v.events.emplace_back(e.ReportType, e.StreamFrameIndex, e.Param1, e.Offset);
        EXPECT_EQ(e.Param2, 0.0);
    }
    return v;
}

DecoderView Decoder(const RunResult& r)
{
    DecoderView v{r.decoded, r.total_with_errors, {}};
    for (const auto& e : r.entries)
        if (e.ReportType == CORRUPTED_FRAME)
            v.corrupted.push_back(e.StreamFrameIndex);
    return v;
}

void PrintTo(const ScannerView& v, std::ostream* os)
{
    *os << "parsed " << v.parsed << ", initial " << v.initial_result << " " << v.profile << "/" << v.frequency << "/"
        << v.channels << ", events";
    for (const auto& [type, frame, param1, offset] : v.events)
        *os << " (" << type << "," << frame << "," << param1 << "," << offset << ")";
}

void PrintTo(const DecoderView& v, std::ostream* os)
{
    *os << "decoded " << v.decoded << ", with errors " << v.total_with_errors << ", corrupted " << v.corrupted.size();
}

// Feeds the stream whole and in pieces; the scanner's view must not change, nor the decoder's where
// its input holds no junk (the decoder may resynchronise differently depending on what it is given).
void ExpectSameWhateverThePieces(EngineLibrary& engine, const fs::path& path, bool decoder_too,
                                 std::initializer_list<size_t> pieces)
{
    const auto bytes = ReadFile(path);
    const RunResult whole = RunStream(engine, bytes, std::max<size_t>(bytes.size(), 1));
    for (size_t piece : pieces) {
        if (piece >= bytes.size())
            continue;
        SCOPED_TRACE(path.filename().string() + " in pieces of " + std::to_string(piece));
        const RunResult cut = RunStream(engine, bytes, piece);
        EXPECT_EQ(Scanner(cut), Scanner(whole));
        if (decoder_too) {
            EXPECT_EQ(Decoder(cut), Decoder(whole));
        }
    }
}

TEST_F(LibraryTest, ExportsExactlyTheTwelveFunctions)
{
    std::set<std::string> exported;
    const std::string command = "nm -D --defined-only '" + EngineLibrary::Path() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name && (kind == "T" || kind == "W"))
            exported.insert(name);
    }
    const std::set<std::string> expected = {
        "InitializeValidator",   "UninitializeValidator",         "ResetValidator",
        "AddData",               "GetInitialParameters",          "GetDecodedFramesCount",
        "GetCorruptedFramesCount", "GetCorruptedFramesReport",    "GetValidationParameterState",
        "SetValidationParameterState", "GetParsedFramesCount",    "GetTotalFramesWithErrorsCount",
    };
    EXPECT_EQ(exported, expected);
}

TEST_F(LibraryTest, FixturesGiveTheSameResultWhateverThePieces)
{
    const std::map<std::string, bool> fixtures = {
        {"home_orig_flip.aac", true}, {"sfi_interleave_32k.aac", true}, {"junk_between.aac", false}};
    for (const auto& [name, decoder_too] : fixtures)
        ExpectSameWhateverThePieces(*engine, kFixtures / name, decoder_too, {1, 7, 4096, 1 << 20});
}

TEST_F(LibraryTest, DamagedStreamsGiveTheirEvents)
{
    struct Case {
        const char* name;
        int32_t parsed;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"junk_between.aac", 131,
         {{JUNK_BYTES, 10, 37, 0xA86}, {JUNK_BYTES, 40, 211, 0x2C98}, {JUNK_BYTES, 100, 5, 0x7002}}},
        {"home_orig_flip.aac", 131,
         {{CHANGING_COPYRIGHT, 10, 1, 0xA61},
          {CHANGING_COPYRIGHT, 20, 0, 0x1547},
          {CHANGING_HOME, 50, 1, 0x3705},
          {CHANGING_HOME, 55, 0, 0x3C97}}},
        {"junk_before.aac", 131, {{JUNK_BYTES, 0, 1000, 1000}}},
        {"trailing_junk.aac", 131, {{JUNK_AT_THE_END, 131, 777, 0x90FA}}},
        {"truncated_header.aac", 131, {{JUNK_AT_THE_END, 131, 5, 0x90FA}}},
        {"truncated_last.aac", 130, {{JUNK_AT_THE_END, 130, 7, 0x8F53}}},
        {"bad_frame_length.aac", 130, {{JUNK_BYTES, 25, 294, 0x1C3A}}},
        {"sr_change_44k_to_48k.aac", 226, {{CHANGING_FREQUENCY, 131, 48000, 0x9108}}},
        {"ch_change_stereo_to_mono.aac", 219, {{CHANGING_CHANNELS, 131, 1, 0x9108}}},
        {"ch_change_stereo_to_51.aac", 190, {{CHANGING_CHANNELS, 95, 6, 0x7130}}},
        {"chcfg0_frame.aac", 131,
         {{VALID_CHANNELS, 30, 0, 0x2066}, {CHANGING_CHANNELS, 30, 0, 0x2066}, {CHANGING_CHANNELS, 31, 2, 0x2173}}},
        {"profile_change_frame.aac", 131, {{CHANGING_PROFILE, 40, 0, 0x2BA0}, {CHANGING_PROFILE, 41, 1, 0x2CBA}}},
        {"base_lc_stereo_44k_96k.aac", 131, {}},
        {"six_bytes.aac", 0, {{JUNK_AT_THE_END, 0, 6, 0}}},
        {"empty.aac", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = kFixtures / c.name;
        if (!fs::exists(path))
            path = kCorpus / "damaged" / c.name;
        if (!fs::exists(path))
            continue; // the shared corpus is optional
        const ScannerView view = Scanner(RunStream(*engine, ReadFile(path), 1 << 20));
        EXPECT_EQ(view.parsed, c.parsed);
        EXPECT_EQ(view.events, c.events);
    }
    // Payload damage shows as frames that did not decode.
    const fs::path flips = kCorpus / "damaged" / "bitflips_payload.aac";
    if (fs::exists(flips)) {
        EXPECT_GT(RunStream(*engine, ReadFile(flips), 1 << 20).total_with_errors, 0);
    }
}

TEST_F(LibraryTest, SecondStreamAfterResetMatchesTheFirst)
{
    const auto bytes = ReadFile(kFixtures / "home_orig_flip.aac");
    const RunResult first = RunStream(*engine, bytes, 1 << 20);
    const RunResult second = RunStream(*engine, bytes, 1 << 20);
    EXPECT_EQ(Scanner(second), Scanner(first));
    EXPECT_EQ(Decoder(second), Decoder(first));
    EXPECT_EQ(first.decoded, first.parsed); // every frame decoded, the first counted by the export
}

// Every stream of the shared corpus that fits the engine's input in one call, whole and in pieces.
TEST_F(LibraryTest, CorpusGivesTheSameResultWhateverThePieces)
{
    if (!fs::exists(kCorpus / "MANIFEST.tsv"))
        GTEST_SKIP() << "no shared corpus beside the source tree";
    std::map<std::string, std::string> expect; // name -> what a correct product does with it
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    for (std::string line; std::getline(manifest, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        if (fields.size() >= 10)
            expect[fields[0]] = fields[8];
    }
    for (const auto& [name, what] : expect) {
        const fs::path path = kCorpus / name;
        if (!fs::is_regular_file(path) || fs::file_size(path) > (4u << 20))
            continue;
        const bool adts = name.rfind("adts/", 0) == 0 || name.rfind("damaged/", 0) == 0;
        const bool small = fs::file_size(path) <= 64 * 1024;
        if (adts && small)
            ExpectSameWhateverThePieces(*engine, path, what == "decode", {1, 7, 4096, 1 << 20});
        else
            ExpectSameWhateverThePieces(*engine, path, adts && what == "decode", {4096, 1 << 20});
    }
}

std::string RunCli(const std::string& arguments, int& status)
{
    const std::string command = std::string(FRAMESCOPE_BIN_DIR) + "/framescope-cli scan " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    status = WEXITSTATUS(pclose(pipe.release()));
    return out;
}

TEST_F(LibraryTest, ScanCommandPrintsTheEngineView)
{
    if (!fs::exists(fs::path(FRAMESCOPE_BIN_DIR) / "framescope-cli"))
        GTEST_SKIP() << "framescope-cli is not built";
    const fs::path fixture = kFixtures / "junk_between.aac";
    const RunResult r = RunStream(*engine, ReadFile(fixture), 4096);
    std::ostringstream json;
    json << "{\"parsed\":" << r.parsed << ",\"decoded\":" << r.decoded << ",\"entries_count\":3,\"total_with_errors\":"
         << r.total_with_errors << ",\"initial\":{\"profile\":1,\"frequency\":44100,\"channels\":2},\"entries\":["
         << "{\"type\":13,\"frame\":10,\"param1\":37,\"param2\":0.0,\"offset\":2694},"
         << "{\"type\":13,\"frame\":40,\"param1\":211,\"param2\":0.0,\"offset\":11416},"
         << "{\"type\":13,\"frame\":100,\"param1\":5,\"param2\":0.0,\"offset\":28674}]}\n";
    int status = -1;
    EXPECT_EQ(RunCli("--chunk 4096 --json '" + fixture.string() + "'", status), json.str());
    EXPECT_EQ(status, 0);

    const std::string text = RunCli("'" + fixture.string() + "'", status);
    EXPECT_NE(text.find("parsed: 131\n"), std::string::npos) << text;
    EXPECT_NE(text.find("initial: profile 1, frequency 44100, channels 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("type,frame,param1,offset\n13,10,37,0x0000000000000A86\n"), std::string::npos) << text;

    struct Bad {
        std::string arguments, message;
    };
    const Bad bad[] = {
        {"'" + (kFixtures / "missing.aac").string() + "'", "cannot find"},
        {"--chunk 0 '" + fixture.string() + "'", "--chunk wants a byte count"},
        {"--chunk 99999999 '" + fixture.string() + "'", "--chunk wants a byte count"},
        {"", "missing FILE"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.arguments);
        const std::string out = RunCli(b.arguments, status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(b.message), std::string::npos) << out;
    }
}

} // namespace
