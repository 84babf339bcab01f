/*
 * Shows a frames list as a scrolling bar chart, with an overview strip, zoom buttons, a scroll bar
 * and read-only boxes for the selected frame. RefreshFrames counts items not yet taken in, in
 * batches, and adds their sizes to FSummary. RefreshChart then pushes the summary's range, the
 * scroll bar maximum, the visible window and the selected item's fields to the child widgets.
 * FFramesAdded is the count of bars taken in so far; it goes back to zero when the list changes
 * and on RefreshForm or ClearForm, and a timer repeats the refresh while the list reports itself
 * incomplete. Clicks, keys and the wheel choose bars through ChooseBar, which also calls the
 * owner's select function; offsets and showing select through SelectBar, which does not.
 */
#include "FrameDiagramFrm.h"

#include <algorithm>
#include <vector>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "FrameBarChart.h"
#include "FrameListModel.h"
#include "FrameOverviewStrip.h"
#include "LogDebugMessage.h"

// A separate top-level window with the stay-on-top hint.
TFrameDiagramFrm::TFrameDiagramFrm(QWidget* Parent) : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    // Closing the main window ends the program even while the graph is showing.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The minimum equals the starting size, so the window can grow but never shrink below its
    // design size.
    setMinimumSize(DesignWidth, DesignHeight);
    resize(DesignWidth, DesignHeight);

    Overview = new TFrameOverviewStrip(this);
    // The strip reports a bar index; OverviewMoveTo scrolls so that bar lands mid-window.
    Overview->OnMoveTo = [this](int64_t Index) { OverviewMoveTo(Index); };
    btnZoomIn = new QPushButton(QStringLiteral("+"), this);
    btnZoomOut = new QPushButton(QStringLiteral("-"), this);
    for (QPushButton* button : {btnZoomIn, btnZoomOut})
        button->setFixedSize(32, 28);
    connect(btnZoomIn, &QPushButton::clicked, this, &TFrameDiagramFrm::btnZoomInClick);
    connect(btnZoomOut, &QPushButton::clicked, this, &TFrameDiagramFrm::btnZoomOutClick);
    auto* top = new QHBoxLayout;
    top->addWidget(Overview, 1);
    top->addWidget(btnZoomIn, 0, Qt::AlignTop);
    top->addWidget(btnZoomOut, 0, Qt::AlignTop);

    Chart1 = new TFrameBarChart(this);
    Chart1->BarColor = [this](const TFrameListItem& Item) { return BarColor(Item); };
    Chart1->OnClick = [this](double Position) { Chart1Click(Position); };

    lblStart = new QLabel(QStringLiteral("0"), this);
    // Matches the starting window of bars 0 to 39 (FFirst 0, FVisibleBars 40) until the first
    // RefreshBottomAxis.
    lblEnd = new QLabel(QString::number(MinVisibleBars - 1), this);
    auto* ends = new QHBoxLayout;
    ends->addWidget(lblStart);
    ends->addStretch(1);
    ends->addWidget(lblEnd);

    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    // The range stays 0..0 until RefreshScrollBar sets the maximum from the counted bars.
    ScrollBar1->setRange(0, 0);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(5);
    // Every value change becomes FFirst through ScrollBar1Change, so ScrollTo and user dragging
    // both move the window through this one path.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TFrameDiagramFrm::ScrollBar1Change);

    auto* boxes = new QHBoxLayout;
    edOffset = AddBox(boxes, QStringLiteral("Offset"));
    // Wide enough for FormatOffset's text, "0x" plus 16 hex digits, with 16 pixels to spare.
    edOffset->setMinimumWidth(QFontMetrics(edOffset->font()).horizontalAdvance(QStringLiteral("0x0000000000000000")) + 16);
    edSize = AddBox(boxes, QStringLiteral("Size"));
    edFrame = AddBox(boxes, QStringLiteral("Frame #"), &lblFrame);
    // Each video caption and its box go into FVideoBoxes as a pair, so SetFrameDiagramForm and
    // ViewAsAudioForm can show or hide them together.
    const auto videoBox = [&](const QString& Caption) {
        QLabel* label = nullptr;
        QLineEdit* box = AddBox(boxes, Caption, &label);
        FVideoBoxes.push_back(label);
        FVideoBoxes.push_back(box);
        return box;
    };
    edGOP = videoBox(QStringLiteral("GOP #"));
    edType = videoBox(QStringLiteral("Type"));
    edFrameCount = videoBox(QStringLiteral("Frame Count"));
    edFirstFrame = videoBox(QStringLiteral("First Frame Index"));
    boxes->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Chart1, 1);
    layout->addLayout(ends);
    layout->addWidget(ScrollBar1);
    layout->addLayout(boxes);

    // Only children that exist at this point get the filter; widgets added later would not pass
    // their navigation keys to eventFilter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setInterval(RefreshInterval);
    connect(FRefreshTimer, &QTimer::timeout, this, &TFrameDiagramFrm::RefreshTimerTick);
    // The window starts in the audio layout, with the video boxes hidden.
    ViewAsAudioForm();
}

// Creates a caption label and a read-only box, appends both to Row, and hands the label back
// through Label when it is given.
QLineEdit* TFrameDiagramFrm::AddBox(QHBoxLayout* Row, const QString& Caption, QLabel** Label)
{
    auto* label = new QLabel(Caption, this);
    auto* box = new QLineEdit(this);
    box->setReadOnly(true);
    box->setMinimumWidth(70);
    Row->addWidget(label);
    Row->addWidget(box);
    if (Label)
        *Label = label;
    return box;
}

// SetList runs first so that a different list drops the old bar count before anything else
// changes; any exception is logged and reported as false.
bool TFrameDiagramFrm::SetFrameDiagramForm(const TFrameListSource* FrameList, TSelectFunc SelectFunc, int FormType,
                                           const QString& FormCaption, const QString& FrameString)
{
    try {
        SetList(FrameList);
        FSelectFunc = std::move(SelectFunc);
        FFormType = FormType;
        setWindowTitle(FormCaption);
        lblFrame->setText(FrameString);
        // Both the video and GOP layouts show the four extra boxes; every other FormType hides
        // them.
        if (FFormType == ftVideo || FFormType == ftGOP) {
            for (QWidget* box : FVideoBoxes)
                box->show();
        } else {
            ViewAsAudioForm();
        }
        return true;
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.SetFrameDiagramForm call...");
        return false;
    }
}

void TFrameDiagramFrm::ViewAsAudioForm()
{
    try {
        for (QWidget* box : FVideoBoxes)
            box->hide();
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.ViewAsAudioForm call...");
    }
}

// Lists are compared by pointer: passing the same list again keeps the bars counted so far, and a
// new one makes RefreshFrames start again from item 0.
void TFrameDiagramFrm::SetList(const TFrameListSource* FrameList)
{
    if (FrameList != FFrameList)
        FFramesAdded = 0; // the bars were another list's
    FFrameList = FrameList;
}

bool TFrameDiagramFrm::ReadItem(int64_t Index, TFrameListItem& Item) const
{
    // True only for an item that is already counted as a bar and reads back as exactly one item,
    // so FLastIndex -1 or an index past FFramesAdded gives false.
    return FFrameList && Index >= 0 && Index < FFramesAdded && FFrameList->Read(Index, 1, &Item) == 1;
}

// Non-video forms draw every bar green; video forms colour by FrameType in three groups, and any
// other type value is grey.
QColor TFrameDiagramFrm::BarColor(const TFrameListItem& Item) const
{
    static const QColor green(0, 128, 0), blue(0, 0, 255), red(255, 0, 0), grey(128, 128, 128);
    if (FFormType != ftVideo)
        return green;
    switch (Item.FrameType) {
    case 2: case 6: return green;
    case 1: case 4: return blue;
    case 0: case 3: case 5: return red;
    default: return grey;
    }
}

bool TFrameDiagramFrm::RefreshTimerActive() const
{
    return FRefreshTimer->isActive();
}

void TFrameDiagramFrm::StartTimerIfIncomplete()
{
    // The timer runs only while a list is set and not complete; start restarts it if it is already
    // running.
    if (FFrameList && !FFrameList->Complete())
        FRefreshTimer->start();
}

void TFrameDiagramFrm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    FormShow();
}

// The bars of the same list are kept from an earlier showing: only new ones are added, so showing
// the graph again on tens of millions of frames does not read them all again.
void TFrameDiagramFrm::FormShow()
{
    try {
        StartTimerIfIncomplete();
        // Clearing the selection first keeps the boxes blank when no bars are counted.
        FLastIndex = -1;
        RefreshFrames();
        // With bars, the window goes back to the start and the first bar is selected, without
        // calling the owner.
        if (FFramesAdded > 0) {
            ScrollTo(0);
            SelectBar(0);
        }
        RefreshChart();
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.FormShow call...");
    }
}

void TFrameDiagramFrm::RefreshForm()
{
    StartTimerIfIncomplete();
    // Zero bars makes RefreshFrames clear the summary and read the whole list again from item 0.
    FFramesAdded = 0;
    FLastIndex = -1;
    Chart1->SetSelected(-1);
    RefreshFrames();
    RefreshChart();
}

void TFrameDiagramFrm::RefreshTimerTick()
{
    // The timer stops before this tick's refresh, so the items added up to completion are still
    // taken in.
    if (!FFrameList || FFrameList->Complete())
        FRefreshTimer->stop();
    RefreshFrames();
    RefreshChart();
}

// Bars are only counted: the chart reads the visible ones from the list when it paints.
void TFrameDiagramFrm::RefreshFrames()
{
    try {
        if (!FFrameList) {
            Chart1->SetBars(nullptr, 0);
            return;
        }
        // The summary restarts only with the bars; otherwise new sizes add to the totals kept from
        // earlier calls.
        if (FFramesAdded == 0)
            FSummary.Clear();
        // Bars are capped at INT32_MAX because the scroll bar and the select callback take
        // int-sized indices.
        const int64_t count = std::min<int64_t>(FFrameList->Count(), INT32_MAX);
        // Each read asks for at most ReadBatch items: with 5000 items and none counted, the reads
        // are 2048, 2048 and 904.
        FBatch.resize(std::size_t(ReadBatch));
        while (FFramesAdded < count) {
            const int64_t read = FFrameList->Read(FFramesAdded, std::min(ReadBatch, count - FFramesAdded), FBatch.data());
            // A read that returns nothing ends this pass; the remaining items are tried again on
            // the next refresh.
            if (read <= 0)
                break;
            for (int64_t i = 0; i < read; ++i)
                FSummary.Add(FBatch[std::size_t(i)].Size);
            FFramesAdded += read;
        }
        Chart1->SetBars(FFrameList, FFramesAdded);
        Overview->SetSummary(&FSummary);
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.RefreshFrames call...");
    }
}

void TFrameDiagramFrm::RefreshChart()
{
    try {
        Chart1->SetAxis(FSummary.Min(), FSummary.Max());
        // The maximum is set before the axis: if it drops below the current value, the scroll bar
        // clamps and emits valueChanged, which updates FFirst first.
        RefreshScrollBar();
        RefreshBottomAxis();
        RefreshBoxes();
        Overview->update();
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.RefreshChart call...");
    }
}

void TFrameDiagramFrm::RefreshBottomAxis()
{
    try {
        lblStart->setText(QString::number(FFirst));
        // The end label shows the last slot of the window even when fewer bars exist.
        lblEnd->setText(QString::number(FFirst + FVisibleBars - 1));
        Chart1->SetWindow(FFirst, FVisibleBars);
        Overview->SetWindow(FFirst, FVisibleBars);
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.RefreshBottomAxis call...");
    }
}

void TFrameDiagramFrm::RefreshScrollBar()
{
    try {
        // The last scroll position puts the final bar at the right edge: 1000 bars, 40 visible
        // gives 960, a window of 960..999; fewer bars than the window gives 0.
        const int64_t maximum = FFramesAdded > FVisibleBars ? FFramesAdded - FVisibleBars : 0;
        ScrollBar1->setMaximum(int(maximum));
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.RefreshScrollBar call...");
    }
}

void TFrameDiagramFrm::RefreshBoxes()
{
    TFrameListItem item;
    // Without a readable selection, all seven boxes are cleared, hidden video boxes included.
    if (!ReadItem(FLastIndex, item)) {
        for (QLineEdit* box : {edOffset, edSize, edFrame, edGOP, edType, edFrameCount, edFirstFrame})
            box->clear();
        return;
    }
    edOffset->setText(TFrameListModel::FormatOffset(item.Offset));
    edSize->setText(QString::number(item.Size));
    edFrame->setText(QString::number(FLastIndex));
    edGOP->setText(QString::number(item.GroupNumber));
    edType->setText(QString::number(item.FrameType));
    edFrameCount->setText(QString::number(item.GroupFrameCount));
    edFirstFrame->setText(QString::number(item.GroupFirstFrame));
}

void TFrameDiagramFrm::ScrollBar1Change(int Position)
{
    FFirst = Position;
    RefreshBottomAxis();
}

void TFrameDiagramFrm::ScrollTo(int64_t First)
{
    // Clamped to 0..maximum; the new value reaches FFirst only through valueChanged, which fires
    // only when the value changes.
    ScrollBar1->setValue(int(std::clamp<int64_t>(First, 0, ScrollBar1->maximum())));
}

void TFrameDiagramFrm::SelectBar(int64_t Index)
{
    // Selects without calling the owner; owner-driven and show-time selections use this path.
    FLastIndex = Index;
    Chart1->SetSelected(Index);
    RefreshBoxes();
}

void TFrameDiagramFrm::ChooseBar(int64_t Index)
{
    SelectBar(Index);
    // The index is narrowed to int32_t; bars are capped at INT32_MAX, so every bar index fits.
    if (FSelectFunc && FFrameList)
        FSelectFunc(int32_t(Index));
}

void TFrameDiagramFrm::btnZoomInClick()
{
    try {
        // The window steps by ZoomStep between 40 and 120 bars (40, 60, 80, 100, 120); zooming in
        // shows fewer, wider bars.
        if (FVisibleBars <= MinVisibleBars)
            return;
        FVisibleBars -= ZoomStep;
        // The scroll bar comes first because a new window width changes its maximum.
        RefreshScrollBar();
        RefreshBottomAxis();
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.btnZoomInClick call...");
    }
}

void TFrameDiagramFrm::btnZoomOutClick()
{
    try {
        if (FVisibleBars >= MaxVisibleBars)
            return;
        FVisibleBars += ZoomStep;
        RefreshScrollBar();
        RefreshBottomAxis();
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.btnZoomOutClick call...");
    }
}

void TFrameDiagramFrm::SelectFrameFromIndex(int64_t Index, int64_t Interval)
{
    try {
        if (FFramesAdded == 0)
            return;
        // Clamped to the counted bars: bar 5 with Interval -40 gives 0, and no selection (-1) with
        // Interval 1 also gives 0.
        const int64_t target = std::clamp<int64_t>(Index + Interval, 0, FFramesAdded - 1);
        // The target becomes the first visible bar, except near the end, where the maximum keeps
        // the window full.
        ScrollTo(std::min<int64_t>(target, ScrollBar1->maximum()));
        ChooseBar(target);
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.SelectFrameFromIndex call...");
    }
}

int64_t TFrameDiagramFrm::GetMapIndexOfOffset(int64_t Offset)
{
    try {
        // The first item that starts after Offset, by halving [low, high).
        int64_t low = 0, high = FFramesAdded;
        TFrameListItem item;
        while (low < high) {
            const int64_t middle = low + (high - low) / 2;
            // Any failed read ends the search with -1.
            if (!ReadItem(middle, item))
                return -1;
            if (item.Offset <= Offset)
                low = middle + 1;
            else
                high = middle;
        }
        // The last item starting at or before Offset; an Offset before the first item gives -1
        // here, which ReadItem rejects.
        const int64_t index = low - 1;
        if (!ReadItem(index, item))
            return -1;
        // Only past the last item is the end checked. With items at 0 (size 100) and 100 (size
        // 120), Offset 150 gives 1 and Offset 220 gives -1; an offset in a gap between items
        // returns the earlier item.
        if (index == FFramesAdded - 1 && Offset >= item.Offset + item.Size)
            return -1;
        return index;
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.GetMapIndexOfOffset call...");
        return -1;
    }
}

void TFrameDiagramFrm::SelectFrameIndex(int64_t Offset)
{
    // Items the list has gained since the last tick are counted first, so an offset in the newest
    // frames can be found.
    if (FFrameList && FFrameList->Count() > FFramesAdded) {
        RefreshFrames();
        RefreshChart();
    }
    const int64_t index = GetMapIndexOfOffset(Offset);
    if (index < 0)
        return;
    ScrollTo(std::min<int64_t>(index, ScrollBar1->maximum()));
    SelectBar(index);
}

// Position is in bar units, with bar i covering i-0.5 to i+0.5. With FFirst 100, 40 visible and
// 120 bars, last is 119; 104.6 rounds to 105, and a press left of the first or right of the last
// bar picks that bar.
void TFrameDiagramFrm::Chart1Click(double Position)
{
    try {
        if (FFramesAdded == 0)
            return;
        const int64_t first = FFirst;
        // last is the last existing bar in the window, and never less than first.
        const int64_t last = std::max(first, std::min(FFirst + FVisibleBars, FFramesAdded) - 1);
        int64_t index = 0;
        if (Position < double(first) - 0.5)
            index = first;
        else if (Position > double(last) + 0.5)
            index = last;
        else
            index = std::clamp<int64_t>(std::llround(Position), first, last);
        ChooseBar(index);
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.Chart1Click call...");
    }
}

void TFrameDiagramFrm::OverviewMoveTo(int64_t Index)
{
    // Centres the index: bar 500 with 40 visible asks for first bar 480, which ScrollTo then
    // clamps.
    ScrollTo(Index - FVisibleBars / 2);
}

// Keeps the list pointer and select function; only the counted bars, summary, selection and timer
// are dropped.
void TFrameDiagramFrm::ClearForm()
{
    FRefreshTimer->stop();
    FFramesAdded = 0;
    FLastIndex = -1;
    FSummary.Clear();
    Chart1->SetBars(nullptr, 0);
    Chart1->SetSelected(-1);
    Chart1->SetAxis(0, 0);
    // The value goes to 0 while the old maximum still allows it, so valueChanged resets FFirst
    // before the range collapses.
    ScrollBar1->setValue(0);
    ScrollBar1->setMaximum(0);
    RefreshBoxes();
    RefreshBottomAxis();
    Overview->update();
}

// The eight navigation keys the graph takes for itself.
bool TFrameDiagramFrm::IsGraphKey(int Key) const
{
    switch (Key) {
    case Qt::Key_Up: case Qt::Key_Left: case Qt::Key_Down: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

void TFrameDiagramFrm::Chart1KeyDown(int Key)
{
    try {
        switch (Key) {
        case Qt::Key_Up: case Qt::Key_Left: SelectFrameFromIndex(FLastIndex, -1); break;
        case Qt::Key_Down: case Qt::Key_Right: SelectFrameFromIndex(FLastIndex, 1); break;
        // Page keys move the selection by a whole window of bars.
        case Qt::Key_PageUp: SelectFrameFromIndex(FLastIndex, -FVisibleBars); break;
        case Qt::Key_PageDown: SelectFrameFromIndex(FLastIndex, FVisibleBars); break;
        case Qt::Key_Home: SelectFrameFromIndex(0, 0); break;
        // With no bars, SelectFrameFromIndex returns before using this index.
        case Qt::Key_End: SelectFrameFromIndex(FFramesAdded - 1, 0); break;
        default: break;
        }
    } catch (...) {
        LogDebugMessage("Error in TFrameDiagramFrm.Chart1KeyDown call...");
    }
}

void TFrameDiagramFrm::keyPressEvent(QKeyEvent* Event)
{
    if (IsGraphKey(Event->key()))
        Chart1KeyDown(Event->key());
    else
        QWidget::keyPressEvent(Event);
}

// The keys move the selection wherever the focus is in the window; the wheel over the chart too
// (where the application turns wheel turns into keys, they arrive here as keys).
bool TFrameDiagramFrm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Graph keys are consumed whatever child has focus, so boxes and the scroll bar never act on
    // them.
    if (Event->type() == QEvent::KeyPress && IsGraphKey(static_cast<QKeyEvent*>(Event)->key())) {
        Chart1KeyDown(static_cast<QKeyEvent*>(Event)->key());
        return true;
    }
    if (Watched == Chart1 && Event->type() == QEvent::Wheel) {
        // Each wheel event moves one bar whatever its size: away from the user (negative) selects
        // the next bar, toward selects the previous one. The event is consumed even with no
        // vertical turn.
        const int delta = static_cast<QWheelEvent*>(Event)->angleDelta().y();
        if (delta != 0)
            Chart1KeyDown(delta < 0 ? Qt::Key_Down : Qt::Key_Up);
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}
