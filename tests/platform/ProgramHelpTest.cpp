/*
 * Pins down the text made by the help and manual page generators for one demo page. HelpText is
 * compared whole for a single command. For a program with commands, only a substring is checked.
 * ManualPageText is checked by a set of fragments that must each appear somewhere in the page. The
 * Demo page holds the awkward cases: a synopsis too long for one line, an option label wider than
 * its column, a leading dot and a backslash in the description.
 */
#include "FileUtils.h"
#include "ManualPage.h"
#include "ProgramHelp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The leading ".hidden" and the backslash in the description test escaping in the manual page,
// where both have meaning to troff.
const HelpPage Demo{
    .Synopsis = {"FILE... [--chunk BYTES] [--format s16|s24|f32] [--folder DIR] [--quiet] [--json] [-j N]"},
    .Description = "Reads every frame of FILE and prints what it found, one line per frame, wrapped to the width "
                   "of a terminal.\n\n.hidden files and back\\slashes are text.",
    .Options = {
        {"--chunk", "BYTES", "bytes read per call"},
        {"--format", "s16|s24|f32|s32|u8|s8", "sample format, far too long a label for the column"},
    },
    .ExitStatus = {{"2", "", "an Error line"}},
    .Examples = {{"Read a stream:", "demo stream.aac --chunk 4096"}},
    .Environment = {{"DEMO_DEBUG", "", "1: diagnostics on standard error"}},
};

TEST(ProgramHelp, HelpTextWrapsAndAlignsEverySection)
{
    // The synopsis breaks after "[--folder DIR]", at 77 characters, because the next group would
    // pass 80. The continuation lines up under the text after "Usage: demo run ", 16 columns in.
    // Descriptions start at column 24. The --format label reaches past that column, so its
    // description goes on the next line at the same indent. The description paragraph wraps the
    // same way.
    EXPECT_EQ(HelpText("demo run", Demo),
              "Usage: demo run FILE... [--chunk BYTES] [--format s16|s24|f32] [--folder DIR]\n"
              "                [--quiet] [--json] [-j N]\n"
              "\n"
              "Reads every frame of FILE and prints what it found, one line per frame, wrapped\n"
              "to the width of a terminal.\n"
              "\n"
              ".hidden files and back\\slashes are text.\n"
              "\n"
              "Options:\n"
              "  --chunk BYTES         bytes read per call\n"
              "  --format s16|s24|f32|s32|u8|s8\n"
              "                        sample format, far too long a label for the column\n"
              "\n"
              "Exit status:\n"
              "  2  an Error line\n"
              "\n"
              "Environment:\n"
              "  DEMO_DEBUG  1: diagnostics on standard error\n"
              "\n"
              "Examples:\n"
              "  Read a stream:\n"
              "    demo stream.aac --chunk 4096\n");
}

TEST(ProgramHelp, ProgramHelpListsItsCommands)
{
    const HelpPage program{.Synopsis = {"COMMAND [options]"}, .Description = "Does things."};
    // Command names are padded to the widest name plus two spaces: "stop" gets two and "run" gets
    // three.
    const std::string text = HelpText("demo", program, {{"run", "run the thing", &Demo}, {"stop", "stop it", &Demo}});
    EXPECT_NE(text.find("\nCommands:\n  run   run the thing\n  stop  stop it\n"), std::string::npos) << text;
}

TEST(ManualPage, EscapesTextAndKeepsSynopsisGroupsTogether)
{
    const HelpPage program{
        .Synopsis = {"COMMAND [options]"}, .Description = "Does things.", .ExitStatus = {{"0", "", "success"}}};
    const std::string page =
        ManualPageText({"demo", "read demo streams", "Demo 1.0", &program, {{"run", "run it", &Demo}}, {"other(1)"}});
    const char* const expected[] = {
        ".TH DEMO 1 \"\" \"Demo 1.0\" \"User Commands\"\n",
        ".SH NAME\ndemo \\- read demo streams\n",
        ".SY \"demo\"\nCOMMAND [options]\n.YS\n",
        ".SS run\n.SY \"demo run\"\nFILE... [\\-\\-chunk\\ BYTES] [\\-\\-format\\ s16|s24|f32]",
        ".PP\n\\&.hidden files and back\\eslashes are text.\n",
        ".TP\n\\fB\\-\\-chunk\\fR \\fIBYTES\\fR\nbytes read per call\n",
        ".SH \"EXIT STATUS\"\n.TP\n\\fB0\\fR\nsuccess\n.PP\n\\fBdemo run\\fR:\n.TP\n\\fB2\\fR\nan Error line\n",
        ".SH EXAMPLES\n.PP\nRead a stream:\n.IP\n.nf\n\\fBdemo stream.aac \\-\\-chunk 4096\\fR\n.fi\n",
        ".SH \"SEE ALSO\"\n.BR other (1)\n",
    };
    // Each fragment is only searched for, so text around and between fragments is not checked.
    for (const char* fragment : expected)
        EXPECT_NE(page.find(fragment), std::string::npos) << fragment << "\n--- in ---\n" << page;
}

TEST(LibraryFolder, PrivateFolderOfAnInstalledTreeElseBesideTheProgram)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TempFolder()) / "fs_library_folder";
    // Clears what an earlier run may have left behind before building the two trees.
    fs::remove_all(root);
    fs::create_directories(root / "installed/bin");
    fs::create_directories(root / "installed/lib/framescope");
    fs::create_directories(root / "build/bin");
    // The expected result for the installed tree is the canonical path, which can differ from root
    // when TempFolder() passes through links. The build tree's answer is the input unchanged.
    const std::string canonical = fs::canonical(root).string();

    EXPECT_EQ(LibraryFolderFor(root.string() + "/installed/bin/"), canonical + "/installed/lib/framescope/");
    EXPECT_EQ(LibraryFolderFor(root.string() + "/build/bin/"), root.string() + "/build/bin/");
    fs::remove_all(root);
}

} // namespace
