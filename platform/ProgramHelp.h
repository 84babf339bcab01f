#pragma once
#include <string>
#include <vector>

// What a program, or one of its commands, says about itself. One value feeds --help, the manual
// page and the shell completion, so none of them can drift from the others.

// An option, an exit status, an environment variable or a file, with what it means.
struct HelpItem {
    std::string Term;      // "--chunk", "2", "FRAMESCOPE_DEBUG"
    std::string Argument;  // "BYTES"; "s16|s24" lists the accepted words; empty: none
    std::string Text;
};

struct HelpExample {
    std::string Text;     // what the command line does
    std::string Command;
};

struct HelpPage {
    std::vector<std::string> Synopsis = {};  // argument lines after the program (and command) name
    std::string Description = {};            // paragraphs separated by blank lines
    std::vector<HelpItem> Options = {};
    std::vector<HelpItem> ExitStatus = {};   // empty: the program's common rule
    std::vector<HelpExample> Examples = {};
    std::vector<HelpItem> Environment = {};
    std::vector<HelpItem> Files = {};
};

// A subcommand as its program lists it.
struct HelpCommand {
    std::string Name;
    std::string Summary;
    const HelpPage* Page;
};

// What every program says about FRAMESCOPE_DEBUG, and about its private library folder holding
// `contents`.
HelpItem DebugOutputHelp();
HelpItem LibraryFolderHelp(const std::string& contents);

// The --help text of a page: "Usage: <invocation> <synopsis>", then the description, the
// commands (for a program that has them) and the lists, wrapped to 79 columns.
std::string HelpText(const std::string& invocation, const HelpPage& page,
                     const std::vector<HelpCommand>& commands = {});
