/*
 * Tests the frame-size bar graph window and its use in the main form. A mapper thread fed from
 * memory supplies frames through a frame-list source; the graph draws one bar per frame, keeps a
 * size summary and reports selections made with keys, the wheel or clicks through a callback,
 * while selecting by offset or moving the window through the overview strip does not call back.
 * The fixture's Show must run before a test inspects the graph. The last tests cover the summary's
 * bucketing on its own and, in the viewer, the two-way link between graph and frame list and the
 * settings that restore the graph window.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "AACMapper.h"
#include "FrameBarChart.h"
#include "FrameDiagramFrm.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "FrameOverviewStrip.h"
#include "FrameSizeSummary.h"
#include "MapperFrameListSource.h"
#include "FramescopeForm.h"
#include "ViewerTestSupport.h"

using namespace viewer_test;

namespace {

// Frames of 371 bytes back to back, except every 10th, which is 100 bytes.
Bytes MakeVaryingStream(int count)
{
    // Frames 9, 19, 29 and so on are 100 bytes; e.g. frame 10 starts at 9 * 371 + 100 = 3439.
    Bytes out;
    for (int i = 0; i < count; ++i) {
        FrameSpec spec;
        spec.Length = i % 10 == 9 ? 100 : 371;
        const Bytes frame = MakeFrame(spec);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

class FrameDiagramFrmTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // The graph on the map of a stream fed to the mapper in memory, all of it.
    void Show(int count)
    {
        const Bytes stream = MakeVaryingStream(count);
        // Passing true marks this block as the last, so the mapper knows the stream is complete
        // and every index below count has a record.
        mapper.AddMemoryBlock(stream.data(), int32_t(stream.size()), true);
        for (int64_t i = 0; i < count; ++i) {
            TAACMap record{};
            ASSERT_TRUE(mapper.GetMapRecord(i, record));
            // The expected offset and size of each frame, read back from the mapper, for checking
            // the boxes after a click.
            list.push_back({record.Offset, record.FrameLength});
        }
        // Every index the graph reports through the callback is recorded in calls; returning true
        // accepts the selection.
        graph.SetFrameDiagramForm(&source, [this](int32_t index) {
            calls.push_back(index);
            return true;
        }, TFrameDiagramFrm::ftAudio, "Stream Frame Graph", "Frame #");
        graph.show();
        QApplication::processEvents();
    }
    void Press(Qt::Key key, QWidget* where = nullptr) { QTest::keyClick(where ? where : graph.Chart1, key); }
    // The x of bar Index's centre in the chart.
    int BarX(int64_t index) const
    {
        const QRect plot = graph.Chart1->PlotRect();
        // Bars share the plot width evenly among VisibleBars, and +0.5 moves to the middle of the
        // bar. Example: width 800, 40 bars, first visible 100, index 117 gives left + 17.5 * 20 =
        // left + 350.
        return plot.left() + int((double(index - graph.FirstVisibleBar()) + 0.5) * plot.width() / graph.VisibleBars());
    }

    // Declared before source, which holds a reference to it, so the mapper is built first and
    // outlives the source.
    TAACMapperThread mapper;
    TMapperFrameListSource source{mapper};
    std::vector<TFrameListItem> list; // what the graph should show
    // Indexes passed to the selection callback, in order.
    std::vector<int32_t> calls;
    TFrameDiagramFrm graph;
};

} // namespace

TEST_F(FrameDiagramFrmTest, ThirtyFramesFitTheWindowAndZoomingInDoesNothing)
{
    Show(30);
    EXPECT_EQ(graph.windowTitle(), "Stream Frame Graph");
    EXPECT_EQ(graph.lblFrame->text(), "Frame #");
    EXPECT_GE(graph.width(), TFrameDiagramFrm::DesignWidth);
    EXPECT_EQ(graph.BarCount(), 30);
    // Forty bars is the narrowest view: with only 30 frames the view still spans bars 0 to 39,
    // nothing scrolls, and zooming in leaves it unchanged.
    EXPECT_EQ(graph.VisibleBars(), 40);
    EXPECT_EQ(graph.ScrollBar1->maximum(), 0);
    EXPECT_EQ(graph.lblStart->text(), "0");
    EXPECT_EQ(graph.lblEnd->text(), "39");
    graph.btnZoomIn->click();
    EXPECT_EQ(graph.VisibleBars(), 40);
    // Showing selects bar 0 without calling back; the boxes show it.
    EXPECT_EQ(graph.SelectedBar(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(graph.edOffset->text(), "0x0000000000000000");
    EXPECT_EQ(graph.edSize->text(), "371");
    EXPECT_EQ(graph.edFrame->text(), "0");
    EXPECT_EQ(graph.Summary().Min(), 100);
    EXPECT_EQ(graph.Summary().Max(), 371);
    // With the whole stream already mapped there is nothing left to poll for.
    EXPECT_FALSE(graph.RefreshTimerActive()); // the list is complete
}

TEST_F(FrameDiagramFrmTest, ZoomLimitsAndScrollMaximumWithAThousandFrames)
{
    Show(1000);
    // Scroll maximum is frames minus visible bars: 1000 - 40 = 960.
    EXPECT_EQ(graph.ScrollBar1->maximum(), 960);
    for (int i = 0; i < 5; ++i)
        graph.btnZoomOut->click();
    EXPECT_EQ(graph.VisibleBars(), 120);
    // After five zoom-outs 120 bars are visible, so the maximum becomes 1000 - 120 = 880.
    EXPECT_EQ(graph.ScrollBar1->maximum(), 880);
    EXPECT_EQ(graph.lblEnd->text(), "119");
    graph.ScrollBar1->setValue(500);
    EXPECT_EQ(graph.FirstVisibleBar(), 500);
    EXPECT_EQ(graph.lblStart->text(), "500");
    EXPECT_EQ(graph.lblEnd->text(), "619");
    for (int i = 0; i < 5; ++i)
        graph.btnZoomIn->click();
    EXPECT_EQ(graph.VisibleBars(), 40);
    // Zooming back in restores the 40-bar view and its maximum of 960 while keeping the first
    // visible bar.
    EXPECT_EQ(graph.ScrollBar1->maximum(), 960);
    EXPECT_EQ(graph.FirstVisibleBar(), 500);
}

TEST_F(FrameDiagramFrmTest, KeysWheelAndClicksSelectBarsAndCallBack)
{
    Show(1000);
    struct Step { Qt::Key Key; int64_t Selected; int64_t First; };
    // Each key moves the selection and scrolls so it stays visible: End picks 999 with the window
    // ending on it at 960, Right and Down step forward, PageDown jumps by the 40 visible bars, Up
    // and Left step back, and Left at bar 0 stays at 0.
    const Step steps[] = {
        {Qt::Key_End, 999, 960}, {Qt::Key_Home, 0, 0}, {Qt::Key_Right, 1, 1}, {Qt::Key_Down, 2, 2},
        {Qt::Key_PageDown, 42, 42}, {Qt::Key_Up, 41, 41}, {Qt::Key_Left, 40, 40}, {Qt::Key_PageUp, 0, 0},
        {Qt::Key_Left, 0, 0},
    };
    for (const Step& s : steps) {
        Press(s.Key);
        EXPECT_EQ(graph.SelectedBar(), s.Selected) << s.Key;
        EXPECT_EQ(graph.FirstVisibleBar(), s.First) << s.Key;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), s.Selected) << s.Key;
    }
    // The keys work from the scroll bar and the boxes too.
    Press(Qt::Key_End, graph.ScrollBar1);
    EXPECT_EQ(graph.SelectedBar(), 999);
    Press(Qt::Key_Home, graph.edOffset);
    EXPECT_EQ(graph.SelectedBar(), 0);
    EXPECT_EQ(graph.edFrame->text(), "0");

    // The wheel over the chart: towards the user is the next bar.
    const QPointF at(100, 100);
    // A negative vertical angle delta of one notch (120) is a turn towards the user, which selects
    // the next bar.
    QWheelEvent down(at, graph.Chart1->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(graph.Chart1, &down);
    EXPECT_EQ(graph.SelectedBar(), 1);

    // A click selects the bar under the mouse; left of the bars, the first visible one.
    graph.ScrollBar1->setValue(100);
    calls.clear();
    // After scrolling to 100, bar 117 is on screen; the click must call back exactly once and fill
    // the boxes from that frame.
    QTest::mouseClick(graph.Chart1, Qt::LeftButton, {}, QPoint(BarX(117), graph.Chart1->height() / 2));
    EXPECT_EQ(graph.SelectedBar(), 117);
    EXPECT_EQ(calls, std::vector<int32_t>{117});
    EXPECT_EQ(graph.edOffset->text(), TFrameListModel::FormatOffset(list[117].Offset));
    EXPECT_EQ(graph.edSize->text(), QString::number(list[117].Size));
    // x = 2 lies left of the plot, which selects the first visible bar.
    QTest::mouseClick(graph.Chart1, Qt::LeftButton, {}, QPoint(2, graph.Chart1->height() / 2));
    EXPECT_EQ(graph.SelectedBar(), 100);
    EXPECT_EQ(graph.FirstVisibleBar(), 100); // a click does not scroll
}

TEST_F(FrameDiagramFrmTest, SelectingByOffsetFindsTheFrameHoldingItWithoutCallingBack)
{
    Show(1000);
    const int64_t end = list.back().Offset + list.back().Size;
    // Any offset inside a frame selects that frame; an offset past the end leaves the previous
    // selection, 999. The window scrolls to the selected bar but no further than 960.
    const struct { int64_t Offset; int64_t Selected; } cases[] = {
        {list[7].Offset, 7}, {list[7].Offset + 100, 7}, {list[999].Offset, 999}, {end - 1, 999},
        {end, 999}, // beyond the last frame: the selection stays
        {list[500].Offset + 1, 500},
    };
    for (const auto& c : cases) {
        graph.SelectFrameIndex(c.Offset);
        EXPECT_EQ(graph.SelectedBar(), c.Selected) << c.Offset;
        EXPECT_EQ(graph.FirstVisibleBar(), std::min<int64_t>(c.Selected, 960)) << c.Offset;
    }
    // Selecting by offset never calls back.
    EXPECT_TRUE(calls.empty());
}

TEST_F(FrameDiagramFrmTest, GrowsWhileTheMapperMapsUntilItIsDone)
{
    // The mapper in memory mode, fed block by block, as its worker maps a file.
    const Bytes stream = MakeStream(300);
    // One hundred whole 371-byte frames plus 50 bytes of the next, so each block completes exactly
    // 100 more frames: 37100 + 50, then 74200 + 100 bytes fed.
    const std::size_t block = 371 * 100 + 50;
    std::size_t fed = 0;
    const auto feed = [&](bool last) {
        const std::size_t size = last ? stream.size() - fed : block;
        mapper.AddMemoryBlock(stream.data() + fed, int32_t(size), last);
        fed += size;
    };
    feed(false);
    // A null callback is accepted; this test checks only how the bars grow.
    graph.SetFrameDiagramForm(&source, nullptr, TFrameDiagramFrm::ftAudio, "g", "Frame #");
    graph.show();
    QApplication::processEvents();
    EXPECT_EQ(graph.BarCount(), 100);
    // The stream is not complete yet, so the graph keeps polling the source.
    EXPECT_TRUE(graph.RefreshTimerActive());

    feed(false);
    // Ticking by hand does what the timer would, without waiting for it.
    graph.RefreshTimerTick();
    EXPECT_EQ(graph.BarCount(), 200);
    EXPECT_TRUE(graph.RefreshTimerActive());
    // With 200 bars the maximum is 200 - 40 = 160.
    EXPECT_EQ(graph.ScrollBar1->maximum(), 160);

    feed(true);
    graph.RefreshTimerTick();
    EXPECT_EQ(graph.BarCount(), 300);
    // The last block completes the stream, so the timer stops.
    EXPECT_FALSE(graph.RefreshTimerActive());

    graph.ClearForm();
    EXPECT_EQ(graph.BarCount(), 0);
    EXPECT_EQ(graph.ScrollBar1->maximum(), 0);
    EXPECT_TRUE(graph.edOffset->text().isEmpty());
}

TEST_F(FrameDiagramFrmTest, OverviewStripShowsTheWholeStreamAndMovesTheWindow)
{
    Show(1000);
    TFrameOverviewStrip* strip = graph.Overview;
    const int middle = strip->width() / 2;
    const int64_t index = strip->IndexAt(middle);
    EXPECT_NEAR(double(index), 500.0, 1000.0 / strip->width() + 1);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(middle, strip->height() / 2));
    // A click centres the 40-bar window on the frame under the mouse, so it starts 20 bars before
    // it.
    EXPECT_EQ(graph.FirstVisibleBar(), index - 20);
    EXPECT_EQ(graph.SelectedBar(), 0); // moving the window selects nothing
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 1, strip->height() / 2));
    // Near the right end the window is clamped at the last full position, 960.
    EXPECT_EQ(graph.FirstVisibleBar(), 960);
}

TEST(FrameSizeSummary, KeepsAFixedNumberOfBucketsWithTheirSmallestAndLargest)
{
    TFrameSizeSummary summary;
    std::vector<int32_t> sizes;
    // Five more frames than three per bucket, so the summary must hold four frames in each bucket.
    const int64_t count = 3 * TFrameSizeSummary::BucketCount + 5;
    for (int64_t i = 0; i < count; ++i) {
        // Sizes from 10 to 1009 spread out by the multiplier, so smallest and largest differ
        // between buckets.
        sizes.push_back(int32_t((i * 7919) % 1000 + 10));
        summary.Add(sizes.back());
    }
    EXPECT_EQ(summary.Count(), count);
    EXPECT_EQ(summary.FramesPerBucket(), 4);
    EXPECT_EQ(summary.Min(), *std::min_element(sizes.begin(), sizes.end()));
    EXPECT_EQ(summary.Max(), *std::max_element(sizes.begin(), sizes.end()));
    const struct { int64_t First, Last; } ranges[] = {{0, 3}, {4, 4}, {100, 10000}, {count - 3, count + 50}};
    for (const auto& r : ranges) {
        // Widened to whole buckets of four frames.
        const int64_t from = r.First / 4 * 4, to = std::min(count - 1, r.Last / 4 * 4 + 3);
        int32_t smallest = 0, largest = 0;
        ASSERT_TRUE(summary.Range(r.First, r.Last, smallest, largest));
        EXPECT_EQ(smallest, *std::min_element(sizes.begin() + from, sizes.begin() + to + 1)) << r.First;
        EXPECT_EQ(largest, *std::max_element(sizes.begin() + from, sizes.begin() + to + 1)) << r.First;
    }
    int32_t smallest = 0, largest = 0;
    // A range that starts at or after the last frame has no buckets, and Range reports false.
    EXPECT_FALSE(summary.Range(count, count + 10, smallest, largest));
    summary.Clear();
    EXPECT_EQ(summary.Count(), 0);
    EXPECT_EQ(summary.Max(), 0);
}

TEST(FrameGraphInTheViewer, FollowsTheListBothWaysAndItsStateIsASetting)
{
    App();
    ClearSettings();
    TempFile file("graph.aac", MakeStream(1000));
    auto form = std::make_unique<TFramescopeForm>();
    // Every message box answers No, so no prompt can block the test.
    form->SetMessageBoxHook([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
    form->show();
    form->resize(1190, 558);
    QApplication::processEvents();
    TFrameDiagramFrm* graph = form->FrameDiagramForm();
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->isVisible());
    form->OpenMediaFile(file.Path());
    form->MapThread()->WaitFor();
    // While hidden the graph is not filled, even after the mapper has finished.
    EXPECT_EQ(graph->BarCount(), 0); // a hidden graph adds no bars

    // The graph is opened the way a user would, through the menu item with that text.
    for (QAction* menu : form->menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (action->text() == "Stream Frame Graph")
                action->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(graph->isVisible());
    EXPECT_EQ(graph->BarCount(), 1000);

    // End in the graph: the list shows frame 999 as its first row, selected, its bytes marked.
    QTest::keyClick(graph->Chart1, Qt::Key_End);
    auto* model = form->ListView1->model();
    // End in the graph scrolls the list so frame 999, at offset 999 * 371, is its first row.
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), TFrameListModel::FormatOffset(999 * 371));
    EXPECT_EQ(form->ListView1->SelectedRow(), 0);

    // Keys in the list select in the graph.
    QTest::keyClick(form->ListView1, Qt::Key_Home);
    EXPECT_EQ(graph->SelectedBar(), 0);
    QTest::keyClick(form->ListView1, Qt::Key_Down);
    EXPECT_EQ(graph->SelectedBar(), 1);
    QTest::keyClick(form->ListView1, Qt::Key_End);
    EXPECT_EQ(graph->SelectedBar(), 999);

    // Its bounds and that it was showing are written on close, and it opens again at start.
    graph->setGeometry(60, 70, 800, 400);
    form->close();
    // Closing the form unloads the file, which empties the graph.
    EXPECT_EQ(graph->BarCount(), 0); // closing the file cleared it
    QSettings store("Brelmont", "Framescope");
    EXPECT_TRUE(store.value("FrameInspectorShowing").toBool());
    EXPECT_EQ(store.value("FrameInspectorWidth").toInt(), 800);
    // A new form reads the settings and shows the graph again at the saved bounds.
    form = std::make_unique<TFramescopeForm>();
    form->show();
    QApplication::processEvents();
    ASSERT_TRUE(form->FrameDiagramForm()->isVisible());
    EXPECT_EQ(form->FrameDiagramForm()->geometry(), QRect(60, 70, 800, 400));
}
