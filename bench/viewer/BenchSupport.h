#pragma once
// Shared by the viewer benchmarks: the generated stream, the main window's set-up, the interface
// thread's CPU time, the process's resident memory and the way figures are printed beside their
// targets.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>

#include "FileUtils.h"
#include "FramescopeForm.h"

namespace viewer_bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the calling thread: what the window costs, whatever the machine's load.
inline double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

inline int64_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            int64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

// The stream the benchmarks read: the bundled sample repeated, written in 32 MiB pieces, up to
// at least Size bytes. An existing file of that size is used as it is.
inline bool Generate(const std::string& Path, int64_t Size)
{
    if (GetFileSize(Path) >= Size)
        return true;
    std::ifstream in(FRAMESCOPE_SAMPLE, std::ios::binary);
    std::vector<char> sample((std::istreambuf_iterator<char>(in)), {});
    if (sample.empty())
        return false;
    std::vector<char> chunk;
    while (chunk.size() < (32u << 20))
        chunk.insert(chunk.end(), sample.begin(), sample.end());
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    std::fprintf(stderr, "generating %s (%.1f GiB)...\n", Path.c_str(), double(Size) / (1 << 30));
    for (int64_t written = 0; written < Size && out; written += int64_t(chunk.size()))
        out.write(chunk.data(), std::streamsize(chunk.size()));
    return bool(out);
}

// The stream size asked for: the second argument, else FRAMESCOPE_BENCH_VIEWER_GIB, else 10 GiB.
inline int64_t RequestedSize(int argc, char* argv[])
{
    const char* env = std::getenv("FRAMESCOPE_BENCH_VIEWER_GIB");
    const double gib = argc > 2 ? std::stod(argv[2]) : env ? std::stod(env) : 10.0;
    return int64_t(gib * double(1LL << 30));
}

// The stream named by the first argument, generated when missing; false (said on stderr) when
// the arguments or the generation fail.
inline bool PrepareStream(int argc, char* argv[], const char* Program, std::string& Path)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s STREAM [GiB]\n", Program);
        return false;
    }
    Path = argv[1];
    if (!Generate(Path, RequestedSize(argc, argv))) {
        std::fprintf(stderr, "%s: cannot write %s\n", Program, Path.c_str());
        return false;
    }
    return true;
}

// The main window at its design size, shown, answering No to every question.
inline void ShowAtDesignSize(TFramescopeForm& Form)
{
    Form.SetMessageBoxHook([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
    Form.show();
    Form.resize(TViewerSettings::DesignWidth, TViewerSettings::DesignHeight);
    QApplication::processEvents();
}

inline void PrintFigure(const char* Name, double Value, const char* Unit, double Target)
{
    std::printf("%-48s %10.2f %-5s target %8.0f %-5s ratio %.3f\n", Name, Value, Unit, Target, Unit, Value / Target);
}

} // namespace viewer_bench
