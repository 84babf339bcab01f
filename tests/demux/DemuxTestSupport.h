#pragma once
#include "LogDebugMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace demuxtest {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string tmpl = (fs::temp_directory_path() / "framescope-demux-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // The folder, ending in "/".
    std::string Path() const { return path_ + "/"; }

private:
    std::string path_;
};

// Collects diagnostic lines while alive.
class LogCapture {
public:
    LogCapture()
    {
        previous_ = SetDebugLogHook([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() { SetDebugLogHook(previous_); }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    DebugLogHook previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs fn on another thread; a call that does not return in time fails the test and ends the
// process, since a hung thread cannot be recovered.
template <typename Fn>
auto WithinSeconds(int seconds, Fn fn, const char* what)
{
    auto future = std::async(std::launch::async, fn);
    if (future.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not return within " << seconds << " s";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return future.get();
}

} // namespace demuxtest
