// Drives the main window (offscreen) on a multi-gigabyte ADTS stream and prints what a user
// feels: how soon the first page shows after the open, how soon a thumb jump into territory the
// mapper has not reached shows its frames, and what the map costs per frame, each beside its
// target as a ratio. Figures "as found" include reading the file from disk: the first page reads
// the stream's first megabytes for the format tests, and a jump ahead of the mapper reads what the
// direct search needs. Page Up and End ahead of the mapper step back one direct search per row.
// Usage: viewer_bench STREAM [GiB]   (STREAM is generated from the bundled sample when missing)

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AACMapper.h"
#include "BenchSupport.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "FramescopeForm.h"

using namespace viewer_bench;

namespace {

void Repaint(TFramescopeForm& Form)
{
    Form.ListView1->viewport()->repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    std::string path;
    if (!PrepareStream(argc, argv, "viewer_bench", path))
        return 1;
    const int64_t size = GetFileSize(path);

    QApplication app(argc, argv);
    TFramescopeForm form;
    ShowAtDesignSize(form);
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
        ShowAtDesignSize(again);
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

    // Page Up ahead of the mapper, from the last jump's place: one direct search back per row.
    {
        std::vector<double> keys;
        for (int i = 0; i < 20 && !mapper->Finished(); ++i) {
            form.ListView1->SelectRow(0);
            const double cpu = ThreadCpuMs();
            form.ListView1KeyDown(Qt::Key_PageUp);
            Repaint(form);
            keys.push_back(ThreadCpuMs() - cpu);
        }
        if (!keys.empty()) {
            std::sort(keys.begin(), keys.end());
            PrintFigure("Page Up ahead of the mapper, CPU per key (median)", keys[keys.size() / 2], "ms", 16);
        }
    }

    // End while mapping: the last page found by searching backwards from the end of the file.
    {
        const auto start = Clock::now();
        const double cpu = ThreadCpuMs();
        form.ListView1->SelectRow(0);
        form.ListView1KeyDown(Qt::Key_End);
        Repaint(form);
        std::printf("%-44s %10.2f ms    (mapper %s)\n", "End key while mapping", Ms(Clock::now() - start),
                    mapper->Finished() ? "finished" : "still mapping");
        PrintFigure("  of it CPU time of the interface thread", ThreadCpuMs() - cpu, "ms", 16);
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
