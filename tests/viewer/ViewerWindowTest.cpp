/*
 * Starts the viewer as a separate process on a fixture file and waits for its main window to
 * appear on the X server. It checks the window title, saves a screenshot and ends the process,
 * then expects the settings file to have been written on close. FindMainWindow scans the window
 * tree printed by xwininfo, and the test calls it repeatedly until the window shows up.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

// Runs the real program on a fixture on the X server the test was started under, finds its main
// window by title and keeps a screenshot in the build folder.
namespace {

struct TWindowInfo {
    QString Id;
    QString Title;
};

bool FindMainWindow(TWindowInfo& Info)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!xwininfo.waitForFinished(5000))
        return false;
    // Each tree row holds a hex window id and a quoted title, and the regex captures both. Only a
    // title with an opening parenthesis right after the name counts, which is the form the main
    // window's title takes once a file is open.
    static const QRegularExpression line(QStringLiteral(R"((0x[0-9a-f]+) \"(Framescope[^\"]*)\")"));
    const QString output = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    for (const QString& row : output.split('\n')) {
        const QRegularExpressionMatch m = line.match(row);
        if (m.hasMatch() && m.captured(2).startsWith(QLatin1String("Framescope("))) {
            Info = {m.captured(1), m.captured(2)};
            return true;
        }
    }
    return false;
}

} // namespace

TEST(ViewerWindow, OpensTheFileNamedOnTheCommandLine)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server (ctest runs it under xvfb-run)";
    int argc = 1;
    char name[] = "test_viewer_window";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The test needs its own xcb connection so that primaryScreen can grab the other process's
    // window.
    QGuiApplication app(argc, argv);

    const QString fixture = QStringLiteral(FRAMESCOPE_FIXTURES "/viewer/he_v2_stereo_32k_16k.aac");
    QTemporaryDir config;
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh config folder keeps the run away from the user's own settings and lets the final
    // check find the settings file in a known place.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Without the splash the screenshot shows the main window as soon as it is there.
    env.insert(QStringLiteral("FRAMESCOPE_NO_SPLASH"), QStringLiteral("1"));
    viewer.setProcessEnvironment(env);
    viewer.start(QStringLiteral(FRAMESCOPE_BIN_DIR "/framescope"), {fixture});
    ASSERT_TRUE(viewer.waitForStarted(10000));

    TWindowInfo window;
    // Up to 600 tries, 100 ms apart, which is about a minute.
    for (int i = 0; i < 600 && !FindMainWindow(window); ++i)
        QThread::msleep(100);
    ASSERT_FALSE(window.Id.isEmpty()) << "no main window appeared";
    EXPECT_EQ(window.Title, "Framescope(" + fixture + ")");

    bool ok = false;
    // The id text is parsed as hexadecimal, and ok reports whether the parse worked.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(WId(window.Id.toULongLong(&ok, 16)));
    ASSERT_TRUE(ok);
    QDir().mkpath(QStringLiteral("artifacts"));
    EXPECT_TRUE(shot.save(QStringLiteral("artifacts/viewer_main_window.png")));
    EXPECT_GT(shot.width(), 600);

    viewer.terminate(); // closes the window as the user would
    const bool ended = viewer.waitForFinished(10000);
    // If terminate is not honoured within ten seconds the process is killed, but the test still
    // fails through ended.
    if (!ended) {
        viewer.kill();
        viewer.waitForFinished(5000);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(QFileInfo::exists(config.path() + "/Brelmont/Framescope.conf")) << "settings written on close";
}
