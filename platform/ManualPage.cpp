/*
 * Renders a help page description as a troff man page. ManualPageText appends the sections to one
 * string in a fixed order: NAME, SYNOPSIS, DESCRIPTION, EXIT STATUS and EXAMPLES always appear,
 * and the other sections only when they have content. Every piece of text passes through Escape.
 * Each command adds its synopsis, description and options under COMMANDS, and its exit codes and
 * examples come after those of the main page.
 */
#include "ManualPage.h"

#include <algorithm>
#include <cctype>

namespace {

// Text for one troff line: backslashes and minus signs escaped (a plain "-" may print as a
// hyphen that cannot be pasted into a shell), a leading control character neutralised. A
// synopsis keeps its "[...]" groups on one line.
std::string Escape(const std::string& text, bool keepGroups = false)
{
    std::string out;
    int depth = 0;
    for (const char c : text) {
        if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (c == '\n')
            out += ' ';
        else if (c == ' ' && keepGroups && depth > 0)
            out += "\\ ";
        else
            out += c;
    }
    // A line that starts with '.' or ''' would be read as a troff request, so the zero-width "\&"
    // prefix turns it into text.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

void Paragraphs(std::string& out, const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        // Blank lines split the text into paragraphs, each opened by .PP, and Escape turns single
        // newlines inside a paragraph into spaces. For example, "a\n\nb" gives two .PP blocks.
        const size_t end = text.find("\n\n", start);
        out += ".PP\n" + Escape(text.substr(start, end == std::string::npos ? std::string::npos : end - start)) + "\n";
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
}

void Items(std::string& out, const std::vector<HelpItem>& items)
{
    for (const HelpItem& item : items) {
        // Each item becomes a .TP tagged paragraph: the term in bold, an optional argument in
        // italics, and its text on the next line.
        out += ".TP\n\\fB" + Escape(item.Term) + "\\fR";
        if (!item.Argument.empty())
            out += " \\fI" + Escape(item.Argument) + "\\fR";
        out += "\n" + Escape(item.Text) + "\n";
    }
}

void Synopsis(std::string& out, const std::string& invocation, const std::vector<std::string>& lines)
{
    // One .SY/.YS block is written per synopsis line, each repeating the invocation as its command
    // name.
    for (const std::string& line : lines)
        out += ".SY \"" + Escape(invocation) + "\"\n" + Escape(line, true) + "\n.YS\n";
}

void Examples(std::string& out, const std::vector<HelpExample>& examples)
{
    for (const HelpExample& example : examples)
        out += ".PP\n" + Escape(example.Text) + "\n.IP\n.nf\n\\fB" + Escape(example.Command) + "\\fR\n.fi\n";
}

} // namespace

std::string ManualPageText(const ManualPageSource& source)
{
    const HelpPage& page = *source.Page;
    // The .TH date field is left empty.
    std::string out = ".TH " + Escape(Upper(source.Program)) + " 1 \"\" \"" + Escape(source.Source) +
                      "\" \"User Commands\"\n";
    out += ".nh\n";  // words split across lines cannot be searched for or pasted
    out += ".SH NAME\n" + Escape(source.Program) + " \\- " + Escape(source.Summary) + "\n";
    out += ".SH SYNOPSIS\n";
    Synopsis(out, source.Program, page.Synopsis);
    out += ".SH DESCRIPTION\n";
    Paragraphs(out, page.Description);
    if (!source.Commands.empty()) {
        out += ".SH COMMANDS\n";
        for (const HelpCommand& command : source.Commands) {
            out += ".SS " + Escape(command.Name) + "\n";
            Synopsis(out, source.Program + " " + command.Name, command.Page->Synopsis);
            Paragraphs(out, command.Page->Description);
            Items(out, command.Page->Options);
        }
    }
    if (!page.Options.empty()) {
        out += ".SH OPTIONS\n";
        Items(out, page.Options);
    }
    out += ".SH \"EXIT STATUS\"\n";
    Items(out, page.ExitStatus);
    for (const HelpCommand& command : source.Commands) {
        if (command.Page->ExitStatus.empty())
            continue;
        out += ".PP\n\\fB" + Escape(source.Program + " " + command.Name) + "\\fR:\n";
        Items(out, command.Page->ExitStatus);
    }
    if (!page.Environment.empty()) {
        out += ".SH ENVIRONMENT\n";
        Items(out, page.Environment);
    }
    if (!page.Files.empty()) {
        out += ".SH FILES\n";
        Items(out, page.Files);
    }
    out += ".SH EXAMPLES\n";
    Examples(out, page.Examples);
    for (const HelpCommand& command : source.Commands)
        Examples(out, command.Page->Examples);
    if (!source.SeeAlso.empty()) {
        out += ".SH \"SEE ALSO\"\n";
        for (size_t i = 0; i < source.SeeAlso.size(); ++i) {
            const std::string& ref = source.SeeAlso[i];
            // The page name before '(' is escaped, and the section from '(' on is copied as is
            // after it in roman by .BR. Every reference but the last ends with a comma.
            const size_t open = ref.find('(');
            out += ".BR " + Escape(ref.substr(0, open)) + " " + ref.substr(open) +
                   (i + 1 < source.SeeAlso.size() ? "," : "") + "\n";
        }
    }
    return out;
}
