#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <unistd.h>

#include "FileUtils.h"

// Shared by the viewer tests: one QApplication, settings in a temporary folder, synthetic ADTS
// streams written to temporary files.
namespace viewer_test {

using Bytes = std::vector<uint8_t>;

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_viewer";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FRAMESCOPE_NO_SPLASH", "1");
    static QApplication* app = new QApplication(argc, argv);
    static QTemporaryDir settingsDir;
    static const bool pathSet = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        return true;
    }();
    (void)pathSet;
    return *app;
}

// The application exists before any fixture builds its widgets.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { App(); }
};
inline ::testing::Environment* const RegisteredAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

inline void ClearSettings()
{
    QSettings("Brelmont", "Framescope").clear();
    QSettings("Brelmont", "Framescope").sync();
}

struct FrameSpec {
    int Length = 371;
    int SamplingFrequencyIndex = 4;
    int Profile = 1;
    int ChannelConfiguration = 2;
};

// A frame whose payload never holds 0xFF, so no false frame start appears inside it.
inline Bytes MakeFrame(const FrameSpec& s)
{
    Bytes f(std::size_t(s.Length), 0x11);
    f[0] = 0xFF;
    f[1] = 0xF1; // MPEG-4, layer 0, no CRC
    f[2] = uint8_t((s.Profile << 6) | (s.SamplingFrequencyIndex << 2) | (s.ChannelConfiguration >> 2));
    f[3] = uint8_t(((s.ChannelConfiguration & 3) << 6) | ((s.Length >> 11) & 3));
    f[4] = uint8_t(s.Length >> 3);
    f[5] = uint8_t(((s.Length & 7) << 5) | 0x1F);
    f[6] = 0xFC;
    return f;
}

inline Bytes MakeStream(int Count, int Length = 371)
{
    Bytes out;
    FrameSpec s;
    s.Length = Length;
    const Bytes frame = MakeFrame(s);
    for (int i = 0; i < Count; ++i)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// A file in the temporary folder, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& name, const Bytes& content = {})
        : path_(TempFolder() + "fs_viewer_" + std::to_string(::getpid()) + "_" + name)
    {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Writes bytes at an offset, leaving a hole (sparse on disk) before them.
    void WriteAt(int64_t offset, const Bytes& content) const
    {
        std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(offset);
        file.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    const std::string& Path() const { return path_; }
    QString QPath() const { return QString::fromStdString(path_); }

private:
    std::string path_;
};

} // namespace viewer_test
