// framescope-cli validate end to end: rows, JSON Lines, reports in every format, exit codes.
#include "PluginTestSupport.h"
#include "TagBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

using namespace plugin_test;
namespace fs = std::filesystem;

namespace {

// status -1 means popen failed or the child did not exit normally. out holds stdout and err holds
// stderr.
struct CommandResult {
    int status = -1;
    std::string out, err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CommandResult Validate(const std::string& arguments)
{
    // popen reads only stdout, so stderr goes to a file under the process's temp folder. Each call
    // reuses and overwrites that file.
    const std::string errors = TempDir() + "/validate_stderr.txt";
    const std::string command = "'" + BinDir() + "/framescope-cli' validate " + arguments + " 2>'" + errors + "'";
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t n;
    // Reads 4096-byte chunks until EOF, which comes when the child closes its stdout.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose, when the child has finished writing stderr.
    r.err = ReadFile(errors);
    return r;
}

// Wraps a path in single quotes, so spaces reach the CLI as one argument.
std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string Damaged(const std::string& name)
{
    return std::string(FRAMESCOPE_FIXTURES) + "/damaged/" + name;
}

// Exit status 0 is validated with no errors, 2 is validated with errors, and 1 is not validated or
// a usage problem. For status 1 the expected text is looked for on stderr.
TEST(ValidateCommand, ExitStatusAndRows)
{
    const std::string text = TempDir() + "/cli_not_audio.txt";
    // 50000 'y' bytes contain no ADTS sync, so no module accepts the file.
    std::ofstream(text) << std::string(50000, 'y');
    const struct {
        std::string arguments;
        int status;
        std::string expected; // a piece of the output, or of the error output when the run fails
    } cases[] = {
        {Quoted(Fixture("junk_between.aac")), 0, "[214] Junk : 37 bytes in Frame # 10 at Offset 0x0000000000000A86"},
        {Quoted(Fixture("junk_between.aac")), 0, "Infos: 38  Warnings: 3  Errors: 0"},
        {Quoted(Fixture("chcfg0_frame.aac")), 2, "Error    [209] Invalid Audio Channels : 0"},
        {Quoted(text), 1, "was not validated: no module accepts it"},
        {Quoted(TempDir() + "/missing.aac"), 1, "cannot find '" + TempDir() + "/missing.aac'"},
        {"--modules " + Quoted(TempDir()) + " " + Quoted(Fixture("junk_between.aac")), 1,
         "no validation module (*.qvl) could be loaded from " + TempDir()},
        {"--quiet " + Quoted(Fixture("junk_between.aac")), 0, "Infos: 38  Warnings: 3  Errors: 0"},
        {"--bogus " + Quoted(Fixture("junk_between.aac")), 1, "unknown option '--bogus'"},
        {"", 1, "missing FILE"},
        {"--help", 0, "Usage: framescope-cli validate FILE..."},
    };
    for (const auto& c : cases) {
        const CommandResult r = Validate(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out << r.err;
        const std::string& said = c.status == 1 ? r.err : r.out;
        EXPECT_NE(said.find(c.expected), std::string::npos) << c.arguments << "\n" << r.out << r.err;
    }
    // --quiet drops the report lines but keeps the summary, as its own case above checks.
    EXPECT_EQ(Validate("--quiet " + Quoted(Fixture("junk_between.aac"))).out.find("[214]"), std::string::npos);
}

// A stream whose frame 5 has a zeroed payload: the frame is named with its offset and reason, and the
// run ends with an error status.
TEST(ValidateCommand, CorruptedFrameIsNamedAndFailsTheRun)
{
    std::string bytes = ReadFile(Fixture("junk_between.aac"));
    size_t offset = 0;
    // Adds up the 13-bit lengths of frames 0..4 to get the offset of frame 5 (counted from 0),
    // reading the field the way FrameSizes does.
    for (int frame = 0; frame < 5; ++frame)
        offset += size_t(((uint8_t(bytes[offset + 3]) & 3) << 11) | (uint8_t(bytes[offset + 4]) << 3) |
                         (uint8_t(bytes[offset + 5]) >> 5));
    const size_t length = size_t(((uint8_t(bytes[offset + 3]) & 3) << 11) | (uint8_t(bytes[offset + 4]) << 3) |
                                 (uint8_t(bytes[offset + 5]) >> 5));
    // Zeroes everything after the 7-byte header, so the frame is still found but cannot decode.
    std::fill(bytes.begin() + std::ptrdiff_t(offset + 7), bytes.begin() + std::ptrdiff_t(offset + length), '\0');
    const std::string damaged = TempDir() + "/cli_zeroed_frame.aac";
    std::ofstream(damaged, std::ios::binary) << bytes;

    char named[80];
    // %016zX matches the CLI's 16-digit offsets. The text stops at " : " because the reason
    // follows.
    std::snprintf(named, sizeof named, "[201] Corrupted Frame # 5 at Offset 0x%016zX : ", offset);
    const CommandResult r = Validate(Quoted(damaged));
    EXPECT_EQ(r.status, 2) << r.out;
    // The type label is padded to a fixed width, hence "Error" followed by four spaces.
    EXPECT_NE(r.out.find(std::string("Error    ") + named), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[502] Audio Corrupted Frames Count : 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[507] Audio Total Frames With Errors Count : 1"), std::string::npos) << r.out;
    // The JSON record carries the same message, with type Error.
    const CommandResult json = Validate("--json " + Quoted(damaged));
    EXPECT_NE(json.out.find(std::string("\"type\":\"Error\",\"message\":\"") + named), std::string::npos)
        << json.out;
}

// The damaged streams of the corpus, kept in the repository: each verdict names its damage, and no
// damaged stream passes as clean.
TEST(ValidateCommand, DamagedStreamsNameTheirDamage)
{
    // Status 1 cases (empty, six bytes, junk only) are checked on stderr. Each other case gives a
    // line or counts unique to its damage.
    const struct {
        const char* name;
        int status;
        const char* expected; // a line, or the counts, that only this damage gives
    } cases[] = {
        {"base_lc_stereo_44k_96k.aac", 0, "Infos: 38  Warnings: 0  Errors: 0"},
        {"bad_frame_length.aac", 0, "Warning  [214] Junk : 294 bytes in Frame # 25 at Offset 0x0000000000001C3A"},
        {"bitflips_payload.aac", 2, "Infos: 38  Warnings: 0  Errors: 12"},
        {"ch_change_stereo_to_51.aac", 0,
         "Warning  [210] Changing Audio Channels : 5+1 - CF LF RF LS RS BF at Frame # 95 at Offset 0x0000000000007130"},
        {"ch_change_stereo_to_mono.aac", 0,
         "Warning  [210] Changing Audio Channels : 1 - CF at Frame # 131 at Offset 0x0000000000009108"},
        {"chcfg0_frame.aac", 2, "Error    [209] Invalid Audio Channels : 0 at Frame # 30 at Offset 0x0000000000002066"},
        {"false_sync_before.aac", 2, "Error    [201] Corrupted Frame # 0 at Offset 0x0000000000000079 : "},
        {"home_orig_flip.aac", 0, "Warning  [212] Changed Home Bit : 1 at Frame # 50 at Offset 0x0000000000003705"},
        {"junk_before.aac", 0, "Warning  [214] Junk : 1000 bytes in Frame # 0 at Offset 0x00000000000003E8"},
        {"junk_between.aac", 0, "Warning  [214] Junk : 211 bytes in Frame # 40 at Offset 0x0000000000002C98"},
        {"profile_change_frame.aac", 0,
         "Warning  [206] Changing Audio Profile : Main Profile at Frame # 40 at Offset 0x0000000000002BA0"},
        {"sfi_interleave_32k.aac", 0, "Infos: 38  Warnings: 26  Errors: 0"},
        {"sr_change_44k_to_48k.aac", 0,
         "Warning  [208] Changing Audio Frequency : 48000Hz at Frame # 131 at Offset 0x0000000000009108"},
        {"trailing_junk.aac", 0, "Warning  [213] Junk At The End Of File : 777 bytes"},
        {"truncated_header.aac", 0, "Warning  [213] Junk At The End Of File : 5 bytes"},
        {"truncated_last.aac", 2,
         "Error    [201] Corrupted Frame # 130 at Offset 0x00000000000090FA : Truncated frame: 7 of 14 bytes."},
        {"empty.aac", 1, "is empty"},
        {"six_bytes.aac", 1, "was not validated: no module accepts it"},
        {"junk_only.bin", 1, "was not validated: no module accepts it"},
    };
    for (const auto& c : cases) {
        const CommandResult r = Validate(Quoted(Damaged(c.name)));
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
        const std::string& said = c.status == 1 ? r.err : r.out;
        EXPECT_NE(said.find(c.expected), std::string::npos) << c.name << "\n" << r.out << r.err;
    }
}

// An HLS packed-audio segment starts with an ID3v2 tag holding the segment's timestamp: it is named,
// and its bytes are no junk.
TEST(ValidateCommand, HlsSegmentNamesItsTagAndHasNoJunk)
{
    const CommandResult r = Validate(Quoted(Fixture("hls_segment_id3.aac")));
    EXPECT_EQ(r.status, 0) << r.err;
    // The ID3v2 tag at offset 0 is reported as information with its timestamp, and no junk line
    // appears.
    EXPECT_NE(r.out.find("Info     [215] Tag : ID3v2 73 bytes at Offset 0x0000000000000000, HLS timestamp 9.952111 s"),
              std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[214]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Warnings: 0  Errors: 0"), std::string::npos) << r.out;
}

// The statistics (from the frame map) leave the trailing tags out, even when a tag holds what looks
// like a larger frame; the validation takes that look-alike for tag bytes, too, and passes the stream.
TEST(ValidateCommand, StatisticsLeaveTrailingTagsOut)
{
    const std::string plain = ReadFile(Fixture("lc_rate_8000_stereo.aac"));
    // Copies the clean stream's first header and sets its length to 1500: 1500>>11 is 0 for byte
    // 3, 1500>>3 is 187 for byte 4, and 1500&7 is 4 in the top three bits of byte 5. It is then
    // zero-padded to 1500 bytes.
    tag_builder::Bytes frame(plain.begin(), plain.begin() + 7);
    constexpr int kLength = 1500; // larger than any frame of the stream
    frame[3] = uint8_t((frame[3] & 0xFC) | (kLength >> 11));
    frame[4] = uint8_t(kLength >> 3);
    frame[5] = uint8_t((frame[5] & 0x1F) | ((kLength & 7) << 5));
    frame.resize(kLength, 0);
    // The look-alike frame becomes the body of an APEv2 tag, and an ID3v1 tag follows. Both are
    // appended after the plain stream.
    const tag_builder::Bytes ape = tag_builder::Apev2(true, 0, frame), id3v1 = tag_builder::Id3v1();
    const std::string tagged = TempDir() + "/cli_trailing_tags.aac";
    std::ofstream(tagged, std::ios::binary) << plain << std::string(ape.begin(), ape.end())
                                            << std::string(id3v1.begin(), id3v1.end());

    const auto statistics = [](const std::string& out) {
        std::string lines;
        for (const char* id : {"[509]", "[510]", "[511]", "[512]", "[513]", "[514]", "[515]"}) {
            const size_t at = out.find(id);
            lines += at == std::string::npos ? std::string("missing ") + id : out.substr(at, out.find('\n', at) - at);
            lines += '\n';
        }
        return lines;
    };
    const CommandResult clean = Validate(Quoted(Fixture("lc_rate_8000_stereo.aac")));
    const CommandResult r = Validate(Quoted(tagged));
    EXPECT_EQ(statistics(r.out), statistics(clean.out)) << r.out;
    // No 1500-byte maximum frame size appears, so the look-alike was not counted as a frame.
    EXPECT_EQ(r.out.find("Maximum framesize: 1500 bytes"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Tag : APEv2 " + std::to_string(ape.size()) + " bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Warnings: 0  Errors: 0"), std::string::npos) << r.out;
}

TEST(ValidateCommand, JsonLines)
{
    const CommandResult r = Validate("--json " + Quoted(Fixture("junk_between.aac")));
    ASSERT_EQ(r.status, 0);
    // JSON Lines numbers records from 1, and the first is the start line. The 214 line is record
    // 26, and no summary is printed in this mode.
    EXPECT_EQ(r.out.rfind("{\"index\":1,\"module\":\"Sonaris\",\"stream\":-1,\"type\":\"Info\",\"message\":\"[101] Start "
                          "validation at ",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("{\"index\":26,\"module\":\"Sonaris\",\"stream\":-1,\"type\":\"Warning\",\"message\":\"[214] "
                         "Junk : 37 bytes in Frame # 10 at Offset 0x0000000000000A86\""),
              std::string::npos);
    EXPECT_EQ(r.out.find("Infos:"), std::string::npos);
}

TEST(ValidateCommand, ReportsInEveryFormat)
{
    const struct {
        const char* extension;
        const char* start;
    } formats[] = {{".xml", "<?xml"}, {".csv", ""}, {".txt", ""}, {".html", "<"}, {".pdf", "%PDF"}};
    for (const auto& f : formats) {
        const std::string report = TempDir() + "/report" + f.extension;
        fs::remove(report);
        const CommandResult r = Validate("--report " + Quoted(report) + " " + Quoted(Fixture("junk_between.aac")));
        EXPECT_EQ(r.status, 0) << f.extension;
        const std::string content = ReadFile(report);
        EXPECT_EQ(content.rfind(f.start, 0), 0u) << f.extension;
        if (std::string(f.extension) != ".pdf") {
            EXPECT_NE(content.find("[214] Junk : 211 bytes in Frame # 40"), std::string::npos) << f.extension;
        }

        // An existing report is kept unless --force is given.
        std::ofstream(report) << "keep";
        // An existing report is left untouched and the run exits with 1. --force overwrites it and
        // exits 0.
        EXPECT_EQ(Validate("--report " + Quoted(report) + " " + Quoted(Fixture("junk_between.aac"))).status, 1);
        EXPECT_EQ(ReadFile(report), "keep");
        EXPECT_EQ(Validate("--force --report " + Quoted(report) + " " + Quoted(Fixture("junk_between.aac"))).status, 0);
        EXPECT_EQ(ReadFile(report).rfind(f.start, 0), 0u) << f.extension;
    }
}

TEST(ValidateCommand, SeveralFilesInSeveralProcesses)
{
    const std::string files = Quoted(Fixture("junk_between.aac")) + " " + Quoted(Fixture("chcfg0_frame.aac"));
    // With several files, one report name becomes one report per file, named many_ plus the
    // stream's name, as the existence checks below show.
    const std::string report = TempDir() + "/many.csv";
    for (const char* jobs : {"-j 1", "-j 2"}) {
        fs::remove(TempDir() + "/many_junk_between.csv");
        fs::remove(TempDir() + "/many_chcfg0_frame.csv");
        const CommandResult r = Validate(std::string(jobs) + " --report " + Quoted(report) + " " + files);
        // The run's status is 2 because one of the two files ends with an error.
        EXPECT_EQ(r.status, 2) << jobs;
        const auto first = r.out.find("[102] Loading File: " + Fixture("junk_between.aac"));
        const auto second = r.out.find("[102] Loading File: " + Fixture("chcfg0_frame.aac"));
        ASSERT_NE(first, std::string::npos) << jobs;
        ASSERT_NE(second, std::string::npos) << jobs;
        // Output follows the order of the arguments, with one process or two.
        EXPECT_LT(first, second) << jobs;
        EXPECT_TRUE(fs::exists(TempDir() + "/many_junk_between.csv")) << jobs;
        EXPECT_TRUE(fs::exists(TempDir() + "/many_chcfg0_frame.csv")) << jobs;
    }
}

} // namespace
