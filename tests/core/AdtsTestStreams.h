#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "FileUtils.h"
#include "LogDebugMessage.h"

// Builders for synthetic ADTS streams and temporary files shared by the core tests.
namespace adts_test {

using Bytes = std::vector<uint8_t>;

struct FrameLayout {
    int Length = 368;
    int SamplingFrequencyIndex = 4;
    int Profile = 1;
    int ChannelConfiguration = 2;
    bool ProtectionAbsent = true;
    int RawDataBlocks = 0; // number_of_raw_data_blocks_in_frame
    int Layer = 0;
};

// A frame of Length bytes (at least its header) whose payload never holds 0xFF.
inline Bytes MakeFrame(const FrameLayout& s)
{
    Bytes f(std::size_t(std::max(s.Length, s.ProtectionAbsent ? 7 : 9)), 0x11);
    f[0] = 0xFF;
    f[1] = uint8_t(0xF0 | (s.Layer << 1) | (s.ProtectionAbsent ? 1 : 0));
    f[2] = uint8_t((s.Profile << 6) | (s.SamplingFrequencyIndex << 2) | (s.ChannelConfiguration >> 2));
    const int length = s.Length;
    const int fullness = 0x7FF;
    f[3] = uint8_t(((s.ChannelConfiguration & 3) << 6) | ((length >> 11) & 3));
    f[4] = uint8_t(length >> 3);
    f[5] = uint8_t(((length & 7) << 5) | (fullness >> 6));
    f[6] = uint8_t(((fullness & 0x3F) << 2) | s.RawDataBlocks);
    if (!s.ProtectionAbsent && f.size() >= 9) {
        f[7] = 0xAB;
        f[8] = 0xCD;
    }
    return f;
}

inline void Append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Back-to-back frames of the given lengths.
inline Bytes MakeStream(const std::vector<int>& lengths, int samplingFrequencyIndex = 4)
{
    Bytes out;
    for (int length : lengths) {
        FrameLayout s;
        s.Length = length;
        s.SamplingFrequencyIndex = samplingFrequencyIndex;
        Append(out, MakeFrame(s));
    }
    return out;
}

// A file in the temporary folder, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& name, const Bytes& content = {})
        : path_(TempFolder() + "fs_core_" + std::to_string(::getpid()) + "_" + name)
    {
        Write(content);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Write(const Bytes& content) const
    {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    // Writes bytes at an offset, leaving a hole (sparse on disk) before them.
    void WriteAt(int64_t offset, const Bytes& content) const
    {
        std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(offset);
        file.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Captures diagnostic lines while alive.
class LogCapture {
public:
    LogCapture()
    {
        SetDebugLogHook([this](std::string_view line) { lines_.emplace_back(line); });
    }
    ~LogCapture() { SetDebugLogHook({}); }
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(const std::string& line) const
    {
        for (const std::string& l : lines_)
            if (l == line)
                return true;
        return false;
    }

private:
    std::vector<std::string> lines_;
};

} // namespace adts_test
