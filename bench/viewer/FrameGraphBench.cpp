// The stream frame graph on a multi-gigabyte ADTS stream (offscreen): the interface thread's work
// while the graph follows the mapper, the CPU time of one repaint and of one page step through
// the graph (the frame list following it), and the memory the graph brings, each beside its target
// as a ratio. The graph keeps nothing per frame: it reads its visible bars from the mapper's map
// when it paints, and sums the whole stream up in a fixed-size summary.
// Usage: frame_graph_bench STREAM [GiB]   (STREAM is generated from the bundled sample when missing)

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AACMapper.h"
#include "BenchSupport.h"
#include "FrameBarChart.h"
#include "FrameDiagramFrm.h"
#include "FrameOverviewStrip.h"
#include "FramescopeForm.h"

using namespace viewer_bench;

namespace {

void TriggerMenu(TFramescopeForm& Form, const QString& Text)
{
    for (QAction* menu : Form.menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (action->text() == Text)
                action->trigger();
}

struct TStats {
    std::vector<double> Values;
    void Add(double Value) { Values.push_back(Value); }
    double Median()
    {
        std::sort(Values.begin(), Values.end());
        return Values.empty() ? 0 : Values[Values.size() / 2];
    }
    double Worst() const { return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end()); }
};

} // namespace

int main(int argc, char* argv[])
{
    std::string path;
    if (!PrepareStream(argc, argv, "frame_graph_bench", path))
        return 1;
    QApplication app(argc, argv);
    TFramescopeForm form;
    ShowAtDesignSize(form);

    form.OpenMediaFile(path);
    TAACMapperThread* mapper = form.MapThread();
    TFrameDiagramFrm* graph = form.FrameDiagramForm();
    if (!mapper || !graph) {
        std::fprintf(stderr, "frame_graph_bench: the stream did not open\n");
        return 1;
    }
    std::printf("stream: %s, %.2f GiB, load average %s\n", path.c_str(), double(GetFileSize(path)) / (1LL << 30),
                LoadAverage().c_str());
    const int64_t openedResident = ResidentBytes();

    // The graph open while the mapper maps: every pass of the event loop, the graph's one-second
    // growth included.
    TriggerMenu(form, QStringLiteral("Stream Frame Graph"));
    TStats passes;
    const auto mapStart = Clock::now();
    const double mapCpuStart = ThreadCpuMs();
    auto lastReport = mapStart;
    while (!mapper->Terminated() || graph->RefreshTimerActive()) {
        const double cpu = ThreadCpuMs();
        QApplication::processEvents();
        passes.Add(ThreadCpuMs() - cpu);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Clock::now() - lastReport > std::chrono::seconds(5)) {
            lastReport = Clock::now();
            std::fprintf(stderr, "mapping... %lld bars\n", (long long)graph->BarCount());
        }
    }
    const double mapSeconds = Ms(Clock::now() - mapStart) / 1000.0;
    const double mapCpu = ThreadCpuMs() - mapCpuStart;
    const int64_t frames = mapper->MapCount();
    std::printf("mapped %lld frames in %.1f s with the graph showing; it has %lld bars\n", (long long)frames, mapSeconds,
                (long long)graph->BarCount());
    PrintFigure("interface thread busy while mapping", 100.0 * mapCpu / (mapSeconds * 1000.0), "%", 10);
    PrintFigure("worst event-loop pass while mapping (CPU)", passes.Worst(), "ms", 100);

    const double grown = double(ResidentBytes() - openedResident);
    std::printf("%-48s %10.1f MiB (%.1f bytes per frame; the map alone %.1f)\n", "resident growth since the open",
                grown / (1 << 20), grown / double(frames), double(mapper->MapMemoryBytes()) / double(frames));

    // All bars added at once, as when the graph is first shown after mapping: it reads the whole
    // map once. Showing it again only adds what is new.
    const int64_t beforeRefresh = ResidentBytes();
    const double refreshCpu = ThreadCpuMs();
    graph->RefreshForm();
    PrintFigure("adding every bar at once (CPU)", ThreadCpuMs() - refreshCpu, "ms", 1000);
    graph->hide();
    QApplication::processEvents();
    const double showCpu = ThreadCpuMs();
    TriggerMenu(form, QStringLiteral("Stream Frame Graph"));
    QApplication::processEvents();
    PrintFigure("showing the graph again (CPU)", ThreadCpuMs() - showCpu, "ms", 100);
    PrintFigure("resident growth of both", double(ResidentBytes() - beforeRefresh) / 1024.0, "KiB", 1024);

    // Paging through the graph: Page Down, jumps to random places, End and Home. A step is the
    // key, the frame list following the selection (it reads the file there) and a full repaint of
    // both windows (the main window's alone is about half of it).
    TStats repaints, steps;
    std::mt19937_64 random(42);
    const int64_t pagingStart = ResidentBytes();
    for (int i = 0; i < 300; ++i) {
        const double cpu = ThreadCpuMs();
        if (i % 50 == 49)
            graph->Chart1KeyDown(i % 100 == 99 ? Qt::Key_Home : Qt::Key_End);
        else if (i % 3 == 0)
            graph->SelectFrameFromIndex(int64_t(random() % uint64_t(graph->BarCount())), 0);
        else
            graph->Chart1KeyDown(Qt::Key_PageDown);
        graph->repaint();
        form.repaint();
        QApplication::processEvents();
        steps.Add(ThreadCpuMs() - cpu);

        const double paint = ThreadCpuMs();
        graph->Chart1->repaint();
        graph->Overview->repaint();
        repaints.Add(ThreadCpuMs() - paint);
    }
    PrintFigure("graph repaint, bars and overview (CPU, median)", repaints.Median(), "ms", 16);
    PrintFigure("graph repaint, bars and overview (CPU, worst)", repaints.Worst(), "ms", 16);
    PrintFigure("page step with the list following (CPU, median)", steps.Median(), "ms", 16);
    PrintFigure("page step with the list following (CPU, worst)", steps.Worst(), "ms", 16);
    PrintFigure("resident growth while paging", double(ResidentBytes() - pagingStart) / 1024.0, "KiB", 1024);
    std::printf("graph's own per-frame memory: none (a %lld-bucket size summary, %zu bytes, whatever the length)\n",
                (long long)TFrameSizeSummary::BucketCount, std::size_t(TFrameSizeSummary::BucketCount) * 8);
    return 0;
}
