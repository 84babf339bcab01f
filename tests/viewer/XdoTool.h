#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QThread>

// Drives the real program's windows on the X server the test runs under, as a user would, with
// xdotool; keeps screenshots of them in artifacts/ of the test's working folder.
namespace xdo {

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

// Waits a bounded time (tenths of a second) for the window to appear.
inline QString WaitForWindow(const QString& TitlePattern, int Tenths = 150)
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
    for (int i = 0; i < 50; ++i) {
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
