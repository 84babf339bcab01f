#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QThread>

// Starts the real program on the X server the test runs under, drives its windows as a user
// would, with xdotool, and keeps screenshots of them in artifacts/ of the test's working folder.
namespace xdo {

// The test's own connection to the X server, for the screenshots.
class XClient {
public:
    XClient() : app_(Prepared(argc_), argv_) {}

private:
    static int& Prepared(int& Argc)
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return Argc;
    }
    int argc_ = 1;
    char name_[16] = "window_test";
    char* argv_[2] = {name_, nullptr};
    QGuiApplication app_;
};

// The viewer on Arguments, its settings under ConfigFolder, without the splash; ended as a user
// closes it (the termination signal closes its main window), at the latest when the object goes.
class ViewerProcess {
public:
    ViewerProcess(const QString& ConfigFolder, const QStringList& Arguments,
                  const QMap<QString, QString>& Environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigFolder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("FRAMESCOPE_NO_SPLASH"), QStringLiteral("1"));
        for (auto it = Environment.begin(); it != Environment.end(); ++it)
            env.insert(it.key(), it.value());
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(FRAMESCOPE_BIN_DIR "/framescope"), Arguments);
    }
    ~ViewerProcess() { Finish(); }
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    bool Started() { return process_.waitForStarted(10000); }
    void Finish()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
};

inline QString RunTool(const QString& Program, const QStringList& Arguments, int* ExitCode = nullptr)
{
    QProcess process;
    process.start(Program, Arguments);
    process.waitForFinished(30000);
    if (ExitCode)
        *ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The visible window whose title matches the pattern (a regular expression), or "".
inline QString FindWindow(const QString& TitlePattern)
{
    const QString ids = RunTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", TitlePattern});
    return ids.split('\n', Qt::SkipEmptyParts).value(0);
}

// Waits for the window to appear, a minute at most (the bound is in tenths of a second): the X
// server and the program may be slow on a loaded machine, and a window that never comes fails.
inline QString WaitForWindow(const QString& TitlePattern, int Tenths = 600)
{
    for (int i = 0; i < Tenths; ++i) {
        const QString id = FindWindow(TitlePattern);
        if (!id.isEmpty())
            return id;
        QThread::msleep(100);
    }
    return {};
}

inline bool WaitUntilGone(const QString& TitlePattern)
{
    for (int i = 0; i < 600; ++i) {
        if (FindWindow(TitlePattern).isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

inline QString Title(const QString& Id)
{
    return RunTool(QStringLiteral("xdotool"), {"getwindowname", Id});
}

inline void Keys(const QString& Id, const QStringList& KeyNames)
{
    RunTool(QStringLiteral("xdotool"), {"windowfocus", "--sync", Id});
    QThread::msleep(100);
    for (const QString& key : KeyNames) {
        RunTool(QStringLiteral("xdotool"), {"key", "--clearmodifiers", key});
        QThread::msleep(150);
    }
}

inline void Type(const QString& Text)
{
    RunTool(QStringLiteral("xdotool"), {"type", "--delay", "20", Text});
}

inline void Screenshot(const QString& Id, const QString& Name)
{
    QThread::msleep(300); // let the window paint what it just changed
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(WId(Id.toULongLong()));
    QDir().mkpath(QStringLiteral("artifacts"));
    EXPECT_TRUE(shot.save(QStringLiteral("artifacts/") + Name)) << Name.toStdString();
}

} // namespace xdo
