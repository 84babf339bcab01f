#include "CliCommand.h"

#include <cstdio>
#include <string_view>

namespace {

void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "Usage: framescope-cli <command> [options]\n\nCommands:\n");
    for (const auto& c : CliCommandRegistry::All())
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out, "\nRun 'framescope-cli <command> --help' for a command's options.\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 1;
    }
    std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return 0;
    }
    const CliCommand* command = CliCommandRegistry::Find(name);
    if (!command) {
        std::fprintf(stderr, "framescope-cli: unknown command '%s'\n\n", argv[1]);
        PrintUsage(stderr);
        return 1;
    }
    return command->run(argc - 1, argv + 1);
}
