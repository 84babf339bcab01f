#pragma once
#include <string_view>
#include <vector>

// A framescope-cli subcommand. Each command lives in its own file and registers itself with
// FRAMESCOPE_CLI_COMMAND; argv[0] is the command's name.
struct CliCommand {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

class CliCommandRegistry {
public:
    static bool Add(const CliCommand& command);
    static const std::vector<CliCommand>& All();
    static const CliCommand* Find(std::string_view name);
};

#define FRAMESCOPE_CLI_COMMAND(ident, name, summary, fn) \
    [[maybe_unused]] static const bool registered_##ident = CliCommandRegistry::Add({name, summary, fn})
