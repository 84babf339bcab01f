/*
 * Runs the built framescope-cli detect command on decoder fixtures. Each case checks the exit
 * status and that every expected fragment appears in the combined stdout and stderr. The test is
 * skipped when the build has no CLI, and fails when the CLI is part of the build but its binary is
 * missing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct CommandRun {
    int status = -1;
    std::string output;
};

// Returns status -1 and empty output when the binary does not exist. Otherwise stderr is merged
// into the pipe and the status is the raw pclose value.
CommandRun run_detect(const std::string& arguments)
{
    const std::string cli = std::string(FRAMESCOPE_BIN_DIR) + "/framescope-cli";
    CommandRun run;
    if (!std::filesystem::exists(cli)) {
        return run;
    }
    FILE* pipe = popen((cli + " detect " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    run.status = pclose(pipe);
    return run;
}

std::string fixture(const std::string& name)
{
    return std::string(FRAMESCOPE_FIXTURES) + "/decoder/" + name;
}

TEST(DetectCommand, PrintsHeaderAndUnitsTable)
{
    if (!FRAMESCOPE_WITH_CLI)
        GTEST_SKIP() << "framescope-cli is not among this build's components";
    ASSERT_TRUE(std::filesystem::exists(std::string(FRAMESCOPE_BIN_DIR) + "/framescope-cli"))
        << "framescope-cli was not built";
    struct Case {
        std::string arguments;
        int status;
        std::vector<std::string> lines;
    };
    // Status 256 is the raw wait status of exit code 1. Fragments are matched as substrings in any
    // order, so the fragment beginning "\n5," only requires a units row with index 5 somewhere in
    // the output.
    const Case cases[] = {
        {fixture("lc_stereo_silence_48k.aac"), 0,
         {"header: ADTS\n", "format: 5\n", "object_type: 2 (AAC LC)\n", "sampling_rate: 48000\n",
          "channel_configuration: 2\n", "offset: 0\n", "returned: 7\n"}},
        {fixture("lc_stereo_44k_6units.loas") + " --units", 0,
         {"header: LATM\n", "format: 4\n", "sampling_rate: 44100\n", "index,offset,size\n0,0,", "\n5,"}},
        {fixture("lc_mono_44k_cbr_head.adif") + " --units", 0,
         {"header: ADIF\n", "format: 1\n", "index,offset,size\n0,"}},
        {fixture("lc_mono_44k_cbr_head.adif"), 0,
         {"header: ADIF\n", "object_type: 2 (AAC LC)\n", "sampling_rate: 44100\n", "channels: 1\n"}},
        {fixture("lc_51_48k_head.adif"), 0, {"header: ADIF\n", "sampling_rate: 48000\n", "channels: 6\n"}},
        {fixture("missing.aac"), 256, {"cannot find"}},
        {"", 256, {"expected FILE"}},
    };
    for (const Case& c : cases) {
        const CommandRun run = run_detect(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        for (const std::string& line : c.lines) {
            EXPECT_NE(run.output.find(line), std::string::npos) << c.arguments << " lacks " << line << "\n" << run.output;
        }
    }
}

} // namespace
