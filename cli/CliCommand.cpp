/*
 * Keeps the subcommands in one vector sorted by name, filled by FRAMESCOPE_CLI_COMMAND's static
 * initializers before main; All and HelpCommands return it in that order.
 */
#include "CliCommand.h"

#include <algorithm>

namespace {

std::vector<CliCommand>& Commands()
{
    // A function-local static is built on first use, so registrations from other files'
    // initializers always find it constructed.
    static std::vector<CliCommand> commands;
    return commands;
}

} // namespace

bool CliCommandRegistry::Add(const CliCommand& command)
{
    auto& all = Commands();
    // The name is compared as text, not as a pointer. A duplicate name is inserted before the
    // existing entry, so Find returns the one added last.
    auto at = std::lower_bound(all.begin(), all.end(), command,
                               [](const CliCommand& a, const CliCommand& b) { return std::string_view(a.name) < b.name; });
    all.insert(at, command);
    return true;
}

const std::vector<CliCommand>& CliCommandRegistry::All()
{
    return Commands();
}

const CliCommand* CliCommandRegistry::Find(std::string_view name)
{
    for (const auto& c : Commands())
        if (name == c.name)
            return &c;
    return nullptr;
}

std::vector<HelpCommand> CliCommandRegistry::HelpCommands()
{
    std::vector<HelpCommand> commands;
    for (const auto& c : Commands())
        commands.push_back({c.name, c.summary, c.help});
    return commands;
}
