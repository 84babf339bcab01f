/*
 * Turns a HelpPage into the plain-text --help output, wrapped to 79 columns. HelpText writes the
 * usage lines, then each description paragraph, then one aligned list per non-empty section
 * through Items. All prose passes through Pieces, which cuts text into pieces that may not be
 * split, and then Fill, which lays the pieces out greedily while tracking the cursor column.
 * DebugOutputHelp and LibraryFolderHelp return fixed items that programs place in their own pages.
 */
#include "ProgramHelp.h"

#include <algorithm>

namespace {

constexpr size_t kWidth = 79;
constexpr size_t kItemIndent = 2;
// For example, with labels "--chunk BYTES" (13) and "-v", the text column is 2 + 13 + 2 = 17. A
// 30-character label still gives a column of 2 + 20 + 2 = 24, and that label's text moves to the
// next line.
constexpr size_t kWidestLabel = 20;  // wider labels put their text on the next line

// Pieces that a line may not break inside: words, and in a synopsis whole "[...]" groups.
std::vector<std::string> Pieces(const std::string& text, bool keepGroups)
{
    std::vector<std::string> pieces;
    std::string piece;
    // depth counts open brackets, so the spaces inside "[--chunk BYTES]" do not split it. A stray
    // ']' at depth 0 is ignored, so depth never goes below zero. An unclosed '[' keeps the rest of
    // the text in one piece.
    int depth = 0;
    for (const char c : text) {
        if (keepGroups && c == '[')
            ++depth;
        else if (keepGroups && c == ']' && depth > 0)
            --depth;
        if ((c == ' ' || c == '\n') && depth == 0) {
            // Runs of spaces or newlines produce no empty pieces.
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

// Appends the pieces filled to kWidth columns; the cursor stands at column, continuation lines
// start at indent.
void Fill(std::string& out, const std::vector<std::string>& pieces, size_t column, size_t indent)
{
    bool first = true;
    for (const std::string& piece : pieces) {
        // The first piece always goes on the current line, so a piece wider than the space left,
        // or wider than 79 columns, overruns rather than looping. Example: the cursor is at column
        // 75 and the piece is "words": 75 + 1 + 5 = 81 > 79, so it starts a new line at indent.
        if (!first && column + 1 + piece.size() > kWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += piece;
        column += piece.size();
        first = false;
    }
    // A newline is written even when there are no pieces, so every call ends its line.
    out += '\n';
}

std::vector<std::string> Paragraphs(const std::string& text)
{
    std::vector<std::string> paragraphs;
    size_t start = 0;
    while (start < text.size()) {
        // Text is split only on "\n\n". Any extra newline stays at the start of the next
        // paragraph, where Pieces treats it as a separator. Empty text gives no paragraphs. A
        // trailing "\n\n" adds no empty paragraph, because the loop stops once start reaches the
        // size.
        const size_t end = text.find("\n\n", start);
        paragraphs.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return paragraphs;
}

std::string Label(const HelpItem& item)
{
    return item.Argument.empty() ? item.Term : item.Term + " " + item.Argument;
}

void Items(std::string& out, const char* heading, const std::vector<HelpItem>& items)
{
    if (items.empty())
        return;
    out += '\n';
    out += heading;
    out += ":\n";
    size_t widest = 0;
    for (const HelpItem& item : items)
        widest = std::max(widest, Label(item).size());
    const size_t column = kItemIndent + std::min(widest, kWidestLabel) + 2;
    for (const HelpItem& item : items) {
        const std::string label = std::string(kItemIndent, ' ') + Label(item);
        out += label;
        // A label needs two spaces before the column. Example: column 24 and an indented label of
        // 32 columns: the text starts on the next line, padded to column 24.
        if (label.size() + 2 > column) {
            out += '\n';
            out.append(column, ' ');
        } else {
            out.append(column - label.size(), ' ');
        }
        Fill(out, Pieces(item.Text, false), column, column);
    }
}

} // namespace

HelpItem DebugOutputHelp()
{
    return {"FRAMESCOPE_DEBUG", "",
            "1 sends the diagnostic lines to standard error; otherwise they go to the system log at debug priority"};
}

HelpItem LibraryFolderHelp(const std::string& contents)
{
    return {"lib/framescope/", "",
            "the private library folder beside the program's bin/ folder (/usr/lib/framescope/ when installed from "
            "the package): " + contents + ". Programs run from a build tree find them beside themselves."};
}

std::string HelpText(const std::string& invocation, const HelpPage& page, const std::vector<HelpCommand>& commands)
{
    std::string out;
    const std::string usage = "Usage: ";
    // At least one usage line is written, even with no synopsis. The second and later synopsis
    // lines are indented under "Usage: " so the invocations line up.
    for (size_t i = 0; i < std::max<size_t>(page.Synopsis.size(), 1); ++i) {
        const std::string lead = (i == 0 ? usage : std::string(usage.size(), ' ')) + invocation;
        out += lead;
        if (i < page.Synopsis.size()) {
            out += ' ';
            // Wrapped synopsis lines continue one column after the invocation, under the first
            // synopsis piece. Bracket groups are kept whole.
            Fill(out, Pieces(page.Synopsis[i], true), lead.size() + 1, lead.size() + 1);
        } else {
            out += '\n';
        }
    }
    for (const std::string& paragraph : Paragraphs(page.Description)) {
        out += '\n';
        Fill(out, Pieces(paragraph, false), 0, 0);
    }
    std::vector<HelpItem> commandItems;
    // Commands become items with no argument, so they align like options.
    for (const HelpCommand& command : commands)
        commandItems.push_back({command.Name, "", command.Summary});
    Items(out, "Commands", commandItems);
    Items(out, "Options", page.Options);
    Items(out, "Exit status", page.ExitStatus);
    Items(out, "Environment", page.Environment);
    Items(out, "Files", page.Files);
    if (!page.Examples.empty())
        out += "\nExamples:\n";
    // The example text is wrapped at indent 2. The command follows on its own line at indent 4 and
    // is never wrapped.
    for (const HelpExample& example : page.Examples) {
        out.append(kItemIndent, ' ');
        Fill(out, Pieces(example.Text, false), kItemIndent, kItemIndent);
        out.append(2 * kItemIndent, ' ');
        out += example.Command;
        out += '\n';
    }
    return out;
}
