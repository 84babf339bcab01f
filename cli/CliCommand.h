#pragma once
#include <string_view>
#include <vector>

#include "ProgramHelp.h"

// A framescope-cli subcommand. Each command lives in its own file and registers itself with
// FRAMESCOPE_CLI_COMMAND; argv[0] is the command's name. Its help page is what --help prints
// and what the manual page and the shell completion are made from.
struct CliCommand {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
    const HelpPage* help;
};

class CliCommandRegistry {
public:
    static bool Add(const CliCommand& command);
    static const std::vector<CliCommand>& All();
    static const CliCommand* Find(std::string_view name);
    // The commands as a help page lists them.
    static std::vector<HelpCommand> HelpCommands();
};

#define FRAMESCOPE_CLI_COMMAND(ident, name, summary, fn, help) \
    [[maybe_unused]] static const bool registered_##ident = CliCommandRegistry::Add({name, summary, fn, &help})
