/*
 * Builds the text for the options the viewer answers without opening a window. One help page
 * describes the program, and it feeds both the --help text and the manual page, so the two show
 * the same options, environment and files.
 */
#include "ViewerHelp.h"

#include "ManualPage.h"

namespace {

constexpr const char* Program = "framescope";

const HelpPage ViewerPage{
    .Synopsis = {"[FILE]", "--help | --version"},
    .Description =
        "framescope is the viewer of Framescope. It opens an AAC audio elementary stream in ADTS framing (FILE, "
        "File > Open, or files dropped on the frame list) and lists its frames from one file offset on, mapped in "
        "the background, so that a stream of many gigabytes can be browsed at once. Selecting a frame shows its "
        "header fields and marks its bytes in the hex pane. Tools > Validation validates the open file with the "
        "validation modules.\n\n"
        "Files that are not plain ADTS (containers, video, junk) are refused, with an offer to open them anyway.\n\n"
        "The viewer also takes the standard options of Qt programs, such as -platform and -style.",
    .Options = {
        {"--help", "", "print this help"},
        {"--version", "", "print the program's name and version"},
    },
    .ExitStatus = {
        {"0", "", "the viewer was closed, or --help or --version answered"},
    },
    .Examples = {
        {"Open a stream:", "framescope stream.aac"},
    },
    .Environment = {
        DebugOutputHelp(),
        {"FRAMESCOPE_NO_SPLASH", "", "set: no splash window at start"},
    },
    .Files = {
        {"~/.config/Brelmont/Framescope.conf", "", "the viewer's settings: window bounds, column widths, folders"},
        {"~/.config/Brelmont/Quova.conf", "", "the validation settings"},
        LibraryFolderHelp("the decoder library (the field tree reads raw data blocks with it), the demultiplexer "
                          "libraries and the validation modules (*.qvl)"),
    },
};

} // namespace

std::optional<std::string> ViewerOptionText(std::string_view option)
{
    // Matching is exact. "-h" is an extra spelling of --help that the options list does not show.
    // "--HELP" or "--help=x" fall through to nullopt.
    if (option == "--help" || option == "-h")
        return HelpText(Program, ViewerPage);
    if (option == "--version")
        return std::string(Program) + " " + FRAMESCOPE_VERSION_TEXT + "\n";
    if (option == "--manpage")
        return ManualPageText({Program, "view and validate AAC ADTS streams",
                               std::string("Framescope ") + FRAMESCOPE_VERSION_TEXT, &ViewerPage, {},
                               {"framescope-cli(1)"}});
    return std::nullopt;
}
