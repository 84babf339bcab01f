#pragma once
#include <string>
#include <vector>

#include "ProgramHelp.h"

// A bash completion script for a program with subcommands, made from the help pages: the
// commands, each command's options, and an option's value by its argument: the listed words
// ("s16|s24"), folders for DIR, nothing for a number (N, BYTES, SAMPLES), files otherwise.
std::string BashCompletionScript(const std::string& program, const HelpPage& programPage,
                                 const std::vector<HelpCommand>& commands);
