/*
 * Parses the first argument to choose between the version line, the manual-page and
 * bash-completion build helpers, the help forms and a registered command, then either prints help
 * or runs that command. The static program page and CliCommandRegistry::HelpCommands() feed the
 * program help, the manual page and the completion script alike, so all three list the same
 * commands and options. Help asked for goes to standard output with status 0, while help printed
 * after a usage error goes to standard error with status 1.
 */
#include "BashCompletion.h"
#include "CliCommand.h"
#include "CliSupport.h"
#include "ManualPage.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* Program = "framescope-cli";

const HelpPage ProgramPage{
    .Synopsis = {"COMMAND [options]", "COMMAND --help", "--help | --version"},
    .Description =
        "framescope-cli inspects and validates AAC audio elementary streams in ADTS framing, and AAC "
        "streams inside containers (MPEG-2 TS and PS, MP4, MXF, AVI, WAV, ASF). Its commands list the "
        "frames and header fields of a stream, run the format probes, decode with the meliora decoder, "
        "extract the AAC stream of a container as ADTS, and validate streams with the validation "
        "modules, writing reports as XML, CSV, TXT, HTML or PDF.\n\n"
        "Run 'framescope-cli COMMAND --help' for a command's options.",
    .Options = {
        {"--help", "", "print this help; after a COMMAND, that command's help"},
        {"--version", "", "print the program's name and version"},
    },
    .ExitStatus = {
        {"0", "", "success"},
        {"1", "", "an error: wrong arguments, or a file that cannot be read or is not what the command "
                  "needs. The message goes to standard error as 'framescope-cli COMMAND: message'."},
    },
    .Environment = {DebugOutputHelp()},
    .Files = {
        LibraryFolderHelp("the validation engine, the decoder, the demultiplexer libraries and the validation "
                          "modules (*.qvl)"),
        {"~/.config/Brelmont/Quova.conf", "",
         "the validation settings the validation modules read, as the viewer's validation window saves them"},
    },
};

int PrintCommandHelp(const CliCommand& command)
{
    // The command's help page is dereferenced without a check, so every command the registry finds
    // must carry one.
    std::fputs(HelpText(std::string(Program) + " " + command.name, *command.help).c_str(), stdout);
    return 0;
}

std::string ProgramHelp()
{
    return HelpText(Program, ProgramPage, CliCommandRegistry::HelpCommands());
}

} // namespace

int main(int argc, char** argv)
{
    // Without a command there is nothing to run, so the program help counts as a usage error here:
    // it goes to standard error with status 1, unlike the explicit help forms below.
    if (argc < 2) {
        std::fputs(ProgramHelp().c_str(), stderr);
        return 1;
    }
    const std::string_view name = argv[1];
    if (name == "--version") {
        std::printf("%s %s\n", Program, FRAMESCOPE_VERSION_TEXT);
        return 0;
    }
    // Build helpers: the manual page and the bash completion are made from the help pages.
    if (name == "--manpage") {
        const ManualPageSource source{Program, "inspect, decode and validate AAC ADTS streams",
                                      std::string("Framescope ") + FRAMESCOPE_VERSION_TEXT, &ProgramPage,
                                      CliCommandRegistry::HelpCommands(), {"framescope(1)"}};
        std::fputs(ManualPageText(source).c_str(), stdout);
        return 0;
    }
    if (name == "--bash-completion") {
        std::fputs(BashCompletionScript(Program, ProgramPage, CliCommandRegistry::HelpCommands()).c_str(), stdout);
        return 0;
    }
    // "help COMMAND" and "--help COMMAND" as well as "COMMAND --help".
    const bool help = cli::IsHelp(name) || name == "help";
    if (help && argc == 2) {
        std::fputs(ProgramHelp().c_str(), stdout);
        return 0;
    }
    // argv[2] exists here because the help case with argc == 2 returned above; for 'framescope-cli
    // help X' the name looked up is X.
    const std::string_view commandName = help ? argv[2] : name;
    const CliCommand* command = CliCommandRegistry::Find(commandName);
    if (!command) {
        std::fprintf(stderr, "%s: unknown command '%s'\n\n%s", Program, std::string(commandName).c_str(),
                     ProgramHelp().c_str());
        return 1;
    }
    bool commandHelp = help;
    // A help flag anywhere after the command name wins over running it, so 'COMMAND file --help'
    // prints the command's help and never calls run.
    for (int i = 2; i < argc; ++i)
        commandHelp = commandHelp || cli::IsHelp(argv[i]);
    if (commandHelp)
        return PrintCommandHelp(*command);
    // Shifting by one makes the command name the command's own argv[0]: 'framescope-cli X a.aac'
    // calls run(2, {"X", "a.aac"}).
    return command->run(argc - 1, argv + 1);
}
