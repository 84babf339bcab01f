// framescope-cli validate over the shared corpus: every ADTS stream and container with AAC is
// validated, every damaged stream is reported with a problem, nothing hangs or crashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The outcome of one CLI run. A status of -1 means the child could not be started or did not exit
// normally. The counts stay 0 unless a summary line is parsed.
struct Verdict {
    int status = -1;
    int warnings = 0, errors = 0;
};

Verdict Validate(const std::string& file)
{
    // Wrapping the run in timeout 300 ends a hanging child after 300 s. timeout then exits with
    // its own status (124), which falls outside 0..2 and fails the range checks below.
    const std::string command = "timeout 300 '" + std::string(FRAMESCOPE_BIN_DIR) +
                                "/framescope-cli' validate --quiet '" + file + "' 2>/dev/null";
    Verdict v;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return v;
    char line[512];
    // Every output line is tried against the summary pattern, and sscanf leaves the fields alone
    // when a line does not match. Whitespace in the pattern matches any run of spaces, and %*d
    // skips the info count, so "Infos: 38  Warnings: 3  Errors: 0" gives warnings 3 and errors 0.
    while (fgets(line, sizeof line, pipe))
        std::sscanf(line, "Infos: %*d Warnings: %d Errors: %d", &v.warnings, &v.errors);
    const int status = pclose(pipe);
    // A child killed by a signal, such as a crash, is not WIFEXITED and gets -1, which EXPECT_GE
    // below reports.
    v.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return v;
}

TEST(CorpusValidate, EveryStreamEndsWithItsVerdict)
{
    const std::string corpus = FRAMESCOPE_CORPUS;
    // The module's settings go to a private folder.
    char pattern[] = "/tmp/framescope-corpus-XXXXXX";
    // mkdtemp fills in the XXXXXX in place. setenv then makes every spawned CLI inherit this
    // folder as its settings root.
    const std::string config = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::ifstream manifest(corpus + "/MANIFEST.tsv");
    if (!manifest)
        GTEST_SKIP() << "no stream corpus beside the source tree";
    std::string row;
    // The manifest's first row is a header and is discarded.
    std::getline(manifest, row);
    int checked = 0;
    while (std::getline(manifest, row)) {
        std::vector<std::string> fields;
        std::stringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        // Rows with fewer than nine tab-separated cells are skipped. Column 0 holds the file name,
        // 1 the kind and 8 the expected outcome.
        if (fields.size() < 9)
            continue;
        const std::string& name = fields[0];
        const std::string& kind = fields[1];
        const std::string& expect = fields[8];
        if (kind != "adts" && kind != "container" && kind != "damaged" && kind != "other")
            continue;
        const Verdict v = Validate(corpus + "/" + name);
        ++checked;
        EXPECT_GE(v.status, 0) << name;
        EXPECT_LE(v.status, 2) << name;
        // Streams expected to decode, and every stream marked damaged, must reach a verdict, so
        // exit status 1 ("not validated") fails them.
        if (((kind == "adts" || kind == "container") && expect == "decode") || expect == "damaged") {
            EXPECT_NE(v.status, 1) << name << " was not validated";
        }
        if (expect == "damaged") {
            EXPECT_GT(v.warnings + v.errors, 0) << name << " was passed as clean";
        }
        if (expect == "no AAC" || expect == "reject") {
            EXPECT_EQ(v.status, 1) << name << " was taken for AAC";
        }
    }
    // Fails the test when no manifest row passed the filters, so an empty or mismatched manifest
    // does not pass silently.
    EXPECT_GT(checked, 0);
    std::filesystem::remove_all(config);
}

} // namespace
