// framescope-cli validate over the shared corpus: every ADTS stream and container with AAC is
// validated, damaged streams end normally, nothing hangs or crashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

int ValidateStatus(const std::string& file)
{
    const std::string command = "timeout 300 '" + std::string(FRAMESCOPE_BIN_DIR) +
                                "/framescope-cli' validate --quiet '" + file + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CorpusValidate, EveryStreamEndsWithItsVerdict)
{
    const std::string corpus = FRAMESCOPE_CORPUS;
    // The module's settings go to a private folder.
    char pattern[] = "/tmp/framescope-corpus-XXXXXX";
    const std::string config = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::ifstream manifest(corpus + "/MANIFEST.tsv");
    if (!manifest)
        GTEST_SKIP() << "no stream corpus beside the source tree";
    std::string row;
    std::getline(manifest, row);
    int checked = 0;
    while (std::getline(manifest, row)) {
        std::vector<std::string> fields;
        std::stringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        if (fields.size() < 9)
            continue;
        const std::string& name = fields[0];
        const std::string& kind = fields[1];
        const std::string& expect = fields[8];
        if (kind != "adts" && kind != "container" && kind != "damaged" && kind != "other")
            continue;
        const int status = ValidateStatus(corpus + "/" + name);
        ++checked;
        EXPECT_GE(status, 0) << name;
        EXPECT_LE(status, 2) << name;
        if (((kind == "adts" || kind == "container") && expect == "decode") || expect == "damaged") {
            EXPECT_NE(status, 1) << name << " was not validated";
        }
        if (expect == "no AAC" || expect == "reject") {
            EXPECT_EQ(status, 1) << name << " was taken for AAC";
        }
    }
    EXPECT_GT(checked, 0);
    std::filesystem::remove_all(config);
}

// An HLS packed-audio segment starts with an ID3v2 tag holding the segment's timestamp: it is named,
// and its bytes are no junk.
TEST(CorpusValidate, HlsSegmentNamesItsTagAndHasNoJunk)
{
    const std::string segment = std::string(FRAMESCOPE_CORPUS) + "/realworld/muxjs_test-aac-segment_id3.aac";
    if (!std::filesystem::exists(segment))
        GTEST_SKIP() << "no stream corpus beside the source tree";
    const std::string command = "'" + std::string(FRAMESCOPE_BIN_DIR) + "/framescope-cli' validate '" + segment + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0);
    EXPECT_NE(out.find("Info     [215] Tag : ID3v2 73 bytes at Offset 0x0000000000000000, HLS timestamp 9.952111 s"),
              std::string::npos) << out;
    EXPECT_EQ(out.find("[214]"), std::string::npos) << out;
    EXPECT_NE(out.find("Warnings: 0  Errors: 0"), std::string::npos) << out;
}

} // namespace
