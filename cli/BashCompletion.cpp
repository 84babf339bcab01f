/*
 * Turns the help pages into one bash function and a complete line that binds it. The first word
 * completes from the command names and the program's options, and the word after help or --help
 * completes from the command names. A value after an option completes from what that option's
 * argument names. Any other word completes from the command's options when it starts with '-', and
 * from files otherwise. ValueOf reads an argument such as "s16|s24" into a ValueCompletion,
 * Candidates turns that into a COMPREPLY assignment, and Join writes word lists separated by
 * spaces.
 */
#include "BashCompletion.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// How the value of an option completes: words it lists, and its placeholders' kind.
struct ValueCompletion {
    std::vector<std::string> Words;
    bool Folders = false;
    bool Files = false;
};

ValueCompletion ValueOf(const std::string& argument)
{
    // Upper-case placeholders that stand for numbers; nothing is offered for them.
    static const std::set<std::string> numbers{"N", "BYTES", "SAMPLES"};
    ValueCompletion value;
    size_t start = 0;
    // The <= makes the text after the last '|' a token too: "default|none|SAMPLES" lists default
    // and none as words, and SAMPLES adds nothing. An empty token, such as the one between two
    // adjacent bars, is skipped.
    while (start <= argument.size()) {
        // find returns npos after the last bar, so clamping it to the size makes substr take the
        // rest of the text.
        const size_t bar = std::min(argument.find('|', start), argument.size());
        const std::string token = argument.substr(start, bar - start);
        // A token that starts upper-case is a placeholder, so "OUT.wav|-" sets Files and lists -
        // as a word.
        if (!token.empty() && std::isupper(static_cast<unsigned char>(token[0]))) {
            if (token == "DIR")
                value.Folders = true;
            else if (!numbers.count(token))
                value.Files = true;
        } else if (!token.empty()) {
            value.Words.push_back(token);
        }
        start = bar + 1;
    }
    return value;
}

std::string Join(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string Candidates(const ValueCompletion& value)
{
    std::string commands;
    if (!value.Words.empty())
        commands += "compgen -W \"" + Join(value.Words) + "\" -- \"$cur\"; ";
    if (value.Folders)
        commands += "compgen -d -- \"$cur\"; ";
    if (value.Files)
        commands += "compgen -f -- \"$cur\"; ";
    // With nothing to offer, the reply is emptied, so a number gets no suggestions rather than
    // files.
    if (commands.empty())
        return "COMPREPLY=()";
    // Words, folders and files come from separate compgen calls inside one process substitution,
    // so their results merge. Filenames mode is requested only when paths are among them, and
    // compopt's errors are discarded.
    const std::string filenames = value.Folders || value.Files ? "compopt -o filenames 2>/dev/null; " : "";
    return filenames + "mapfile -t COMPREPLY < <(" + commands + ")";
}

} // namespace

std::string BashCompletionScript(const std::string& program, const HelpPage& programPage,
                                 const std::vector<HelpCommand>& commands)
{
    std::string function = "_" + program;
    // framescope-cli becomes _framescope_cli.
    std::replace(function.begin(), function.end(), '-', '_');

    std::vector<std::string> names;
    for (const HelpCommand& command : commands)
        names.push_back(command.Name);
    std::vector<std::string> first = names;
    for (const HelpItem& option : programPage.Options)
        first.push_back(option.Term);

    std::string optionsCase, valuesCase;
    for (const HelpCommand& command : commands) {
        std::vector<std::string> options;
        for (const HelpItem& option : command.Page->Options) {
            options.push_back(option.Term);
            // Only options with an argument get a value case, keyed by the command and the
            // previous word; it returns before the option list is reached.
            if (!option.Argument.empty())
                valuesCase += "        \"" + command.Name + " " + option.Term + "\") " +
                              Candidates(ValueOf(option.Argument)) + "; return ;;\n";
        }
        // --help is offered for every command even though the help pages do not list it.
        options.push_back("--help");
        optionsCase += "        " + command.Name + ") options=\"" + Join(options) + "\" ;;\n";
    }

    return "# bash completion for " + program + ", made from its help pages\n" +
           function + "()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} options=\n"
           "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"" + Join(first) + "\" -- \"$cur\")\n"
           "        return\n"
           "    fi\n"
           "    if [[ $COMP_CWORD -eq 2 && ( ${COMP_WORDS[1]} == help || ${COMP_WORDS[1]} == --help ) ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"" + Join(names) + "\" -- \"$cur\")\n"
           "        return\n"
           "    fi\n"
           "    case \"${COMP_WORDS[1]} $prev\" in\n" +
           valuesCase +
           "    esac\n"
           "    case ${COMP_WORDS[1]} in\n" +
           optionsCase +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
           "    else\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "    fi\n"
           "}\n"
           "complete -F " + function + " " + program + "\n";
}
