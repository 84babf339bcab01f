// The real program under a virtual X server, driven with xdotool: Tools > Stream Frame Graph and
// Tools > Hex Edit Selected Frame on a copy of the bundled sample. Screenshots of both windows
// are kept in artifacts/.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "XdoTool.h"

using namespace xdo;

TEST(ToolWindows, FrameGraphAndHexEditorOpenFromTheToolsMenu)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
    XClient client;

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString stream = work.filePath(QStringLiteral("sample.aac"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FRAMESCOPE_SAMPLE), stream));
    QFile original(stream);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    ViewerProcess viewer(work.filePath(QStringLiteral("config")), {stream});
    ASSERT_TRUE(viewer.Started());

    const QString main = WaitForWindow(QStringLiteral("^Framescope\\(") + QRegularExpression::escape(stream));
    ASSERT_FALSE(main.isEmpty()) << "no main window";

    // Tools > Stream Frame Graph: the File menu by its mnemonic, right to Tools, down past the separator.
    Keys(main, {"alt+f", "Right", "Down", "Return"});
    const QString graph = WaitForWindow(QStringLiteral("^Stream Frame Graph$"));
    ASSERT_FALSE(graph.isEmpty()) << "no graph window";
    // The last bar: the list follows with that frame as its first row.
    Keys(graph, {"End"});
    Screenshot(graph, QStringLiteral("frame_graph_window.png"));
    Screenshot(main, QStringLiteral("frame_graph_main_window.png"));

    // Tools > Hex Edit Selected Frame on the frame the graph selected: the last one.
    Keys(main, {"alt+f", "Right", "Return"});
    const QString editor = WaitForWindow(QStringLiteral("^Hex Edit \\[AAC Frame @ 0x"));
    ASSERT_FALSE(editor.isEmpty()) << "no hex editor";
    EXPECT_TRUE(Title(editor).startsWith(QStringLiteral("Hex Edit [AAC Frame @ 0x0000000000009"))) << Title(editor).toStdString();
    // Overwrite the first two bytes: changed cells turn red.
    Keys(editor, {});
    Type(QStringLiteral("ab"));
    Keys(editor, {"Return"});
    Type(QStringLiteral("cd"));
    Keys(editor, {"Return"});
    Screenshot(editor, QStringLiteral("hex_edit_window.png"));
    // Cancel writes nothing.
    Keys(editor, {"Escape"});
    EXPECT_TRUE(WaitUntilGone(QStringLiteral("^Hex Edit "))) << "the editor stays open";
    EXPECT_TRUE(FindWindow(QStringLiteral("^Framescope$")).isEmpty()) << "no reload after Cancel";

    viewer.Finish();
    QFile after(stream);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    const QSettings settings(work.filePath(QStringLiteral("config/Brelmont/Framescope.conf")), QSettings::IniFormat);
    EXPECT_TRUE(settings.value(QStringLiteral("FrameInspectorShowing")).toBool()) << "the graph was showing at exit";
}
