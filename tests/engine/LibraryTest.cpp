/*
 * Checks the built engine library through its exports alone, using the one engine that the
 * LibraryTest fixture loads and initialises per suite. The tests compare the dynamic symbol table
 * with the export list, run damaged fixtures and check the scanner's events and the decoder's
 * verdicts, and repeat a stream after a reset. They also run the command-line scanner and match
 * its output against the engine's own run. Each RunStream starts with ResetValidator, so the tests
 * share the engine without carrying state from one to the next.
 */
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

TEST_F(LibraryTest, ExportsExactlyItsFunctions)
{
    std::set<std::string> exported;
    // --defined-only drops imported symbols; of the rest, only kinds T and W, text and weak
    // functions, count as exports.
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
        "GetCorruptedFrameReason",
    };
    // Set equality fails both on a missing export and on any extra function the library makes
    // visible.
    EXPECT_EQ(exported, expected);
}

TEST_F(LibraryTest, FixturesGiveTheSameResultWhateverThePieces)
{
    // Piece sizes at or above a file's size are skipped by ExpectSameWhateverThePieces, since the
    // whole-stream run already covers them.
    for (const char* name : {"home_orig_flip.aac", "sfi_interleave_32k.aac", "junk_between.aac"})
        ExpectSameWhateverThePieces(*engine, kFixtures / name, {1, 7, 4096, 1 << 20});
}

TEST_F(LibraryTest, DamagedStreamsGiveTheirEvents)
{
    struct Case {
        const char* name;
        int32_t parsed;
        std::vector<Event> events;
    };
    // Each event is type, frame index, param1 and byte offset; the junk_between offsets 0xA86,
    // 0x2C98 and 0x7002 are the 2694, 11416 and 28674 that the scan command prints below.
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
        {"truncated_last.aac", 131, {}},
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
        const fs::path path = kFixtures / c.name;
        ASSERT_TRUE(fs::exists(path));
        const ScannerView view = Scanner(RunStream(*engine, ReadFile(path), 1 << 20));
        EXPECT_EQ(view.parsed, c.parsed);
        EXPECT_EQ(view.events, c.events);
    }
    // Payload damage shows as frames that did not decode, each named, and only frames that differ
    // from the clean original.
    const auto damaged = ReadFile(kFixtures / "bitflips_payload.aac");
    const auto clean = ReadFile(kFixtures / "base_lc_stereo_44k_96k.aac");
    // Equal sizes let each reported offset and length address the same byte range in both files,
    // so the ranges can be compared directly.
    ASSERT_EQ(damaged.size(), clean.size());
    const RunResult run = RunStream(*engine, damaged, 1 << 20);
    const DecoderView view = Decoder(run);
    EXPECT_EQ(view.corrupted.size(), 12u);
    for (const auto& [frame, offset, reason] : view.corrupted) {
        // Reads frame_length from the damaged frame's header at its reported offset, from the same
        // bits of bytes 3 to 5 that FrameLength uses.
        const int32_t length = ((damaged[offset + 3] & 3) << 11) | (damaged[offset + 4] << 3) | (damaged[offset + 5] >> 5);
        EXPECT_FALSE(std::equal(clean.begin() + offset, clean.begin() + offset + length, damaged.begin() + offset))
            << "clean frame " << frame << " named: " << reason;
        EXPECT_FALSE(reason.empty());
    }
}

TEST_F(LibraryTest, SecondStreamAfterResetMatchesTheFirst)
{
    const auto bytes = ReadFile(kFixtures / "home_orig_flip.aac");
    const RunResult first = RunStream(*engine, bytes, 1 << 20);
    const RunResult second = RunStream(*engine, bytes, 1 << 20);
    EXPECT_EQ(Scanner(second), Scanner(first));
    EXPECT_EQ(Decoder(second), Decoder(first));
    // Every frame this fixture parses is expected to decode, so both decoder views compared above
    // hold no failures.
    EXPECT_EQ(first.decoded, first.parsed);
}

std::string RunCli(const std::string& arguments, int& status)
{
    // 2>&1 merges stderr into the captured text, so the error messages of the bad-argument cases
    // are found in the output.
    const std::string command = std::string(FRAMESCOPE_BIN_DIR) + "/framescope-cli scan " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    // pipe.release() hands the FILE to this pclose so the unique_ptr does not close it again;
    // WEXITSTATUS takes the exit code from the wait status that pclose returns.
    status = WEXITSTATUS(pclose(pipe.release()));
    return out;
}

TEST_F(LibraryTest, ScanCommandPrintsTheEngineView)
{
    // Without the command-line component the test is skipped rather than failed, while a
    // configured but absent binary fails on the next check.
    if (!FRAMESCOPE_WITH_CLI)
        GTEST_SKIP() << "framescope-cli is not among this build's components";
    ASSERT_TRUE(fs::exists(fs::path(FRAMESCOPE_BIN_DIR) / "framescope-cli")) << "framescope-cli was not built";
    const fs::path fixture = kFixtures / "junk_between.aac";
    const RunResult r = RunStream(*engine, ReadFile(fixture), 4096);
    std::ostringstream json;
    // parsed, decoded and total_with_errors come from the engine's own run in 4096-byte pieces,
    // the same chunk given to the command, while the three entries are fixed and repeat the
    // junk_between events checked above in decimal.
    json << "{\"parsed\":" << r.parsed << ",\"decoded\":" << r.decoded << ",\"entries_count\":3,\"total_with_errors\":"
         << r.total_with_errors << ",\"initial\":{\"profile\":1,\"frequency\":44100,\"channels\":2},\"entries\":["
         << "{\"type\":13,\"frame\":10,\"param1\":37,\"param2\":0.0,\"offset\":2694,\"reason\":\"\"},"
         << "{\"type\":13,\"frame\":40,\"param1\":211,\"param2\":0.0,\"offset\":11416,\"reason\":\"\"},"
         << "{\"type\":13,\"frame\":100,\"param1\":5,\"param2\":0.0,\"offset\":28674,\"reason\":\"\"}]}\n";
    int status = -1;
    EXPECT_EQ(RunCli("--chunk 4096 --json '" + fixture.string() + "'", status), json.str());
    EXPECT_EQ(status, 0);

    const std::string text = RunCli("'" + fixture.string() + "'", status);
    EXPECT_NE(text.find("parsed: 131\n"), std::string::npos) << text;
    EXPECT_NE(text.find("initial: profile 1, frequency 44100, channels 2\n"), std::string::npos) << text;
    // The text form prints offsets as 16 hex digits, so 2694 becomes 0x0000000000000A86, followed
    // by an empty reason.
    EXPECT_NE(text.find("type,frame,param1,offset,reason\n13,10,37,0x0000000000000A86,\n"), std::string::npos) << text;

    struct Bad {
        std::string arguments, message;
    };
    // Each bad call must exit with status 1 and name its problem: an absent file, a chunk of 0 or
    // of 99999999 bytes, and no file at all.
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
