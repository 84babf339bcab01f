// Drives the main window (offscreen) on a multi-gigabyte ADTS stream and prints what a user
// feels: how soon the first page shows after the open, how soon a thumb jump into territory the
// mapper has not reached shows its frames, and what the map costs per frame, each beside its
// target as a ratio. Figures "as found" include reading the file from disk: the first page reads
// the stream's first megabytes for the format tests, and a jump ahead of the mapper reads the
// 20 MiB block the direct search starts with.
// Usage: viewer_bench STREAM [GiB]   (STREAM is generated from the bundled sample when missing)

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <ctime>
#include <vector>

#include "AACMapper.h"
#include "FileUtils.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "FramescopeForm.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the user-interface thread: what the window costs, whatever the machine's load.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

int64_t ResidentBytes()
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

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

bool Generate(const std::string& Path, int64_t Size)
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

void Repaint(TFramescopeForm& Form)
{
    Form.ListView1->viewport()->repaint();
    QApplication::processEvents();
}

void PrintFigure(const char* Name, double Value, const char* Unit, double Target)
{
    std::printf("%-44s %10.2f %-5s target %8.0f %-5s ratio %.3f\n", Name, Value, Unit, Target, Unit, Value / Target);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_bench STREAM [GiB]\n");
        return 1;
    }
    const std::string path = argv[1];
    const double gib = argc > 2 ? std::stod(argv[2])
                                : qEnvironmentVariableIsSet("FRAMESCOPE_BENCH_VIEWER_GIB")
                                      ? qEnvironmentVariable("FRAMESCOPE_BENCH_VIEWER_GIB").toDouble()
                                      : 10.0;
    if (!Generate(path, int64_t(gib * double(1LL << 30)))) {
        std::fprintf(stderr, "viewer_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    const int64_t size = GetFileSize(path);

    QApplication app(argc, argv);
    TFramescopeForm form;
    form.SetMessageBoxHook([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
    form.show();
    form.resize(1190, 558);
    QApplication::processEvents();
    const int64_t baseline = ResidentBytes();

    const auto openStart = Clock::now();
    const double openCpu = ThreadCpuMs();
    form.OpenMediaFile(path);
    Repaint(form);
    const double firstPage = Ms(Clock::now() - openStart);
    const double firstPageCpu = ThreadCpuMs() - openCpu;
    TAACMapperThread* mapper = form.MapThread();
    if (!mapper || form.ListView1->model()->rowCount() == 0) {
        std::fprintf(stderr, "viewer_bench: the stream did not open\n");
        return 1;
    }

    std::printf("stream: %s, %.2f GiB, %d rows per page, load average %s\n", path.c_str(), double(size) / (1LL << 30),
                form.FrameCache().FRowsCount, LoadAverage().c_str());
    PrintFigure("first page after the open (cache as found)", firstPage, "ms", 200);
    PrintFigure("  of it CPU time of the interface thread", firstPageCpu, "ms", 200);

    // Again with the stream's start in the page cache: what the window itself costs.
    {
        TFramescopeForm again;
        again.SetMessageBoxHook([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
        again.show();
        again.resize(1190, 558);
        QApplication::processEvents();
        const auto start = Clock::now();
        again.OpenMediaFile(path);
        Repaint(again);
        PrintFigure("first page after the open (warm cache)", Ms(Clock::now() - start), "ms", 200);
        again.UnloadFile();
        const auto unchecked = Clock::now();
        again.LoadFile(path, true);
        Repaint(again);
        PrintFigure("  the same without the format probes", Ms(Clock::now() - unchecked), "ms", 200);
    }

    // Thumb jumps ahead of the mapper, farthest first so the mapper is behind each of them.
    std::vector<double> jumps, warmJumps, jumpCpu;
    for (double fraction : {0.97, 0.9, 0.75, 0.6, 0.5, 0.97, 0.9, 0.75, 0.6, 0.5}) {
        const int position = int(form.ScrollBar1->maximum() * fraction);
        const int64_t target = int64_t(position) * TFramescopeForm::ScrollUnit;
        if (mapper->Finished() || mapper->LastMappedOffset() >= target)
            continue;
        const auto start = Clock::now();
        const double cpu = ThreadCpuMs();
        form.ScrollBar1->setValue(position);
        form.MyScrollMouseDown();
        Repaint(form);
        const double ms = Ms(Clock::now() - start);
        jumpCpu.push_back(ThreadCpuMs() - cpu);
        int64_t first = -1;
        TFrameListModel::ParseOffset(form.ListView1->model()->data(form.ListView1->model()->index(0, 0)).toString(), first);
        if (form.ListView1->model()->rowCount() == 0 || first < target) {
            std::fprintf(stderr, "viewer_bench: thumb jump to %lld showed no frames after it\n", (long long)target);
            return 1;
        }
        (jumps.size() < 5 ? jumps : warmJumps).push_back(ms);
    }
    if (!jumps.empty()) {
        std::sort(jumps.begin(), jumps.end());
        PrintFigure("thumb jump into unmapped territory (median)", jumps[jumps.size() / 2], "ms", 100);
        PrintFigure("thumb jump into unmapped territory (worst)", jumps.back(), "ms", 100);
    }
    if (!warmJumps.empty()) {
        std::sort(warmJumps.begin(), warmJumps.end());
        PrintFigure("same jumps again, warm cache (median)", warmJumps[warmJumps.size() / 2], "ms", 100);
        PrintFigure("same jumps again, warm cache (worst)", warmJumps.back(), "ms", 100);
        std::sort(jumpCpu.begin(), jumpCpu.end());
        PrintFigure("jumps, CPU time of the interface thread (worst)", jumpCpu.back(), "ms", 100);
    } else {
        std::printf("thumb jump: the mapper was ahead of every jump (stream too small)\n");
    }

    // End while mapping: the last page found by searching backwards from the end of the file.
    {
        const auto start = Clock::now();
        form.ListView1->SelectRow(0);
        form.ListView1KeyDown(Qt::Key_End);
        Repaint(form);
        std::printf("%-44s %10.2f ms    (mapper %s)\n", "End key while mapping", Ms(Clock::now() - start),
                    mapper->Finished() ? "finished" : "still mapping");
    }

    const auto mapStart = Clock::now();
    auto lastReport = mapStart;
    while (!mapper->Terminated()) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (Clock::now() - lastReport > std::chrono::seconds(5)) {
            lastReport = Clock::now();
            std::fprintf(stderr, "mapping... %lld%%\n", (long long)(mapper->StartPosition() * 100 / size));
        }
    }
    const double mapSeconds = Ms(Clock::now() - mapStart) / 1000.0;
    const int64_t frames = mapper->MapCount();
    const int64_t grown = ResidentBytes() - baseline;
    std::printf("mapped %lld frames (%s) in %.1f s after the measurements above\n", (long long)frames,
                mapper->Finished() ? "finished" : "stopped", mapSeconds);
    PrintFigure("map records, bytes per frame", double(mapper->MapMemoryBytes()) / double(frames), "B", 48);
    PrintFigure("resident growth since the open, bytes per frame", double(grown) / double(frames), "B", 48);
    std::printf("resident growth since the open: %.1f MiB in all\n", double(grown) / (1 << 20));
    return 0;
}
