/*
 * Runs the built framescope-cli with various arguments and checks its exit status and how its
 * merged output begins, for version, help and unknown commands.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct CliRun {
    int Status = -1;
    std::string Output;  // stdout and stderr
};

CliRun Cli(const std::string& arguments)
{
    CliRun run;
    // 2>&1 merges stderr into the pipe, so usage text and errors are checked alike whichever
    // stream the program uses; arguments reach the shell unquoted.
    const std::string command = std::string(FRAMESCOPE_BIN_DIR) + "/framescope-cli " + arguments + " 2>&1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.Output.append(buffer, n);
        const int status = ::pclose(pipe);
        // Status stays -1 when popen fails or the program did not exit normally, for example when
        // a signal ended it.
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

TEST(CliProgram, VersionHelpAndUnknownCommands)
{
    struct Case {
        const char* Arguments;
        int Status;
        std::string Start;  // what the output begins with
    };
    // With no command the program prints usage but exits with 1. Help for a command can come from
    // 'help X', '--help X', 'X --help' or 'X -h', and an unknown name gives 1 either way.
    const Case cases[] = {
        {"--version", 0, std::string("framescope-cli ") + FRAMESCOPE_VERSION_TEXT + "\n"},
        {"--help", 0, "Usage: framescope-cli COMMAND [options]\n"},
        {"", 1, "Usage: framescope-cli COMMAND [options]\n"},
        {"help frames", 0, "Usage: framescope-cli frames FILE"},
        {"--help decode", 0, "Usage: framescope-cli decode FILE"},
        {"probe some.aac --help", 0, "Usage: framescope-cli probe FILE\n"},
        {"scan -h", 0, "Usage: framescope-cli scan FILE"},
        {"nosuch", 1, "framescope-cli: unknown command 'nosuch'\n"},
        {"help nosuch", 1, "framescope-cli: unknown command 'nosuch'\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << c.Arguments;
        // rfind with start 0 can only match at position 0, so this checks that the output begins
        // with Start.
        EXPECT_EQ(run.Output.rfind(c.Start, 0), 0u) << c.Arguments << "\n" << run.Output;
    }
}

} // namespace
