#pragma once
#include <string>
#include <vector>

#include "ProgramHelp.h"

// What a program's manual page (section 1) is made of: the same pages its --help prints.
struct ManualPageSource {
    std::string Program;               // "framescope-cli"
    std::string Summary;               // the NAME line after the dash
    std::string Source;                // "Framescope 0.1.0"
    const HelpPage* Page = nullptr;    // the program's own page
    std::vector<HelpCommand> Commands; // its subcommands, if any
    std::vector<std::string> SeeAlso;  // "framescope(1)"
};

// The page in the man(7) macros: NAME, SYNOPSIS, DESCRIPTION, COMMANDS, OPTIONS, EXIT STATUS,
// ENVIRONMENT, FILES, EXAMPLES, SEE ALSO.
std::string ManualPageText(const ManualPageSource& source);
