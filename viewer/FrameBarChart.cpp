/*
 * Draws a bar chart of frame sizes for a window of FWidth frame indices starting at FFirst, with a
 * value axis on the left, index labels below and a numbered box over the selected bar. Setters
 * only store state and schedule a repaint. paintEvent recomputes the plot rectangle from the font
 * and the axis range, then draws the axes, the frame and the bars. Bar data is read from the
 * source on each paint, for the visible indices only. A mouse click is mapped back to a fractional
 * frame index and passed to OnClick.
 */
#include "FrameBarChart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int RightMargin = 12;

// The axis as drawn: a degenerate range (all frames of one size) still spans something.
void AxisRange(int32_t AxisMin, int32_t AxisMax, double& Low, double& High)
{
    Low = AxisMin;
    High = AxisMax;
    // Examples: min and max both 500 give 0 to 500; both 0 give 0 to 1. A range of zero width
    // would otherwise divide by zero in ValueY.
    if (High <= Low) {
        Low = 0;
        High = std::max(1.0, High);
    }
}

// The smallest step of 1, 2 or 5 times a power of ten that is at least Minimum.
int64_t NiceStep(double Minimum)
{
    // Tries 1, 2, 5, 10, 20, 50 and so on: a Minimum of 37 gives 50, and any Minimum up to 1 gives
    // 1.
    for (int64_t power = 1;; power *= 10)
        for (int64_t factor : {1, 2, 5})
            if (double(factor * power) >= Minimum)
                return factor * power;
}

} // namespace

TFrameBarChart::TFrameBarChart(QWidget* Parent) : QWidget(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(120);
}

void TFrameBarChart::SetBars(const TFrameListSource* Items, int64_t Count)
{
    FItems = Items;
    // A null source always means zero bars, whatever Count is.
    FCount = Items ? Count : 0;
    update();
}

void TFrameBarChart::SetWindow(int64_t First, int Width)
{
    FFirst = First;
    // At least 1, because the pixel width of a slot divides by it.
    FWidth = std::max(1, Width);
    update();
}

void TFrameBarChart::SetAxis(int32_t AxisMin, int32_t AxisMax)
{
    FAxisMin = AxisMin;
    FAxisMax = AxisMax;
    update();
}

void TFrameBarChart::SetSelected(int64_t Index)
{
    FSelected = Index;
    update();
}

QColor TFrameBarChart::Darker(const QColor& Color)
{
    // Each channel is divided by 1.5, e.g. (0, 128, 0) becomes (0, 85, 0).
    return QColor(qRound(Color.red() / 1.5), qRound(Color.green() / 1.5), qRound(Color.blue() / 1.5));
}

QRect TFrameBarChart::PlotRect() const
{
    const QFontMetrics metrics(font());
    double low = 0, high = 0;
    AxisRange(FAxisMin, FAxisMax, low, high);
    // The left margin fits the widest value label, the top of the range, and is never below 30
    // pixels.
    const int labelWidth = metrics.horizontalAdvance(QString::number(qRound64(high))) + 10;
    const int top = metrics.height() + 10; // room for the selected bar's mark
    const int bottom = metrics.height() + 8;
    return QRect(QPoint(std::max(30, labelWidth), top), QPoint(width() - RightMargin, height() - bottom));
}

double TFrameBarChart::PositionAt(int X) const
{
    const QRect plot = PlotRect();
    // Each index owns the span from i - 0.5 to i + 0.5, so rounding the result gives the bar under
    // X. With the plot left at 40, width 400, FFirst 100 and FWidth 20, a slot is 20 pixels and X
    // = 60 gives 100.5, the edge between bars 100 and 101.
    return double(FFirst) - 0.5 + double(X - plot.left()) / double(std::max(1, plot.width())) * FWidth;
}

double TFrameBarChart::ValueY(double Value, const QRect& Plot) const
{
    double low = 0, high = 0;
    AxisRange(FAxisMin, FAxisMax, low, high);
    const double clamped = std::clamp(Value, low, high);
    // Low maps to one pixel below Plot.bottom() and high to Plot.top(); values outside the range
    // are pinned to its ends.
    return Plot.bottom() + 1 - (clamped - low) / (high - low) * Plot.height();
}

void TFrameBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget declares opaque painting, so every pixel must be filled here.
    painter.fillRect(rect(), palette().base());
    const QRect plot = PlotRect();
    // A widget smaller than its margins draws only the background.
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    PaintLeftAxis(painter, plot);
    PaintBottomAxis(painter, plot);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    PaintBars(painter, plot);
}

void TFrameBarChart::PaintLeftAxis(QPainter& Painter, const QRect& Plot) const
{
    double low = 0, high = 0;
    AxisRange(FAxisMin, FAxisMax, low, high);
    // Grid lines fall on multiples of a quarter of the top value. With 0 to 800 they fall at 0,
    // 200, 400, 600 and 800; with 300 to 800, k starts at 2, giving 400, 600 and 800. The 1e-9
    // margins keep rounding from dropping an end line.
    const double step = high / 4;
    const QFontMetrics metrics(font());
    for (double k = std::ceil(low / step - 1e-9); k * step <= high + 1e-9; k += 1) {
        const double value = k * step;
        const int y = int(std::lround(ValueY(value, Plot)));
        Painter.setPen(QPen(palette().color(QPalette::Midlight), 1, Qt::DotLine));
        Painter.drawLine(Plot.left(), y, Plot.right(), y);
        Painter.setPen(palette().color(QPalette::Text));
        const QString label = QString::number(qRound64(value));
        Painter.drawText(QRect(0, y - metrics.height() / 2, Plot.left() - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

void TFrameBarChart::PaintBottomAxis(QPainter& Painter, const QRect& Plot) const
{
    const QFontMetrics metrics(font());
    const double slot = double(Plot.width()) / FWidth;
    const int64_t last = FFirst + FWidth - 1;
    const int labelWidth = metrics.horizontalAdvance(QString::number(last)) + 10;
    // The step is the number of slots one label needs, rounded up to a 1-2-5 value. With 20-pixel
    // slots and 35-pixel labels the ratio is 1.75 and every second index gets a label.
    const int64_t step = NiceStep(labelWidth / slot);
    Painter.setPen(palette().color(QPalette::Text));
    // Starts at the first multiple of step not below FFirst, so labels stay on round indices while
    // the window scrolls.
    for (int64_t i = (FFirst + step - 1) / step * step; i <= last; i += step) {
        const int x = Plot.left() + int((double(i - FFirst) + 0.5) * slot);
        Painter.drawLine(x, Plot.bottom() + 1, x, Plot.bottom() + 4);
        Painter.drawText(QRect(x - labelWidth / 2, Plot.bottom() + 4, labelWidth, metrics.height()), Qt::AlignCenter,
                         QString::number(i));
    }
}

void TFrameBarChart::PaintBars(QPainter& Painter, const QRect& Plot) const
{
    if (!FItems)
        return;
    const double slot = double(Plot.width()) / FWidth;
    const int64_t first = std::max<int64_t>(0, FFirst);
    // Sized for the visible indices that exist: from FFirst (at least 0) up to the smaller of
    // FCount and the end of the window, and never negative.
    std::vector<TFrameListItem> items(std::size_t(std::max<int64_t>(0, std::min(FCount, FFirst + FWidth) - first)));
    // The source may return fewer items than asked for, and only those are drawn.
    const int64_t end = first + FItems->Read(first, int64_t(items.size()), items.data());
    const int baseline = Plot.bottom() + 1;
    for (int64_t i = first; i < end; ++i) {
        const TFrameListItem& item = items[std::size_t(i - first)];
        // Without a BarColor hook every bar is green.
        QColor color = BarColor ? BarColor(item) : QColor(0, 128, 0);
        if (i == FSelected)
            color = Darker(color);
        // Both edges come from the same rounding, so neighbouring bars share a boundary with no
        // gap or overlap.
        const int x0 = Plot.left() + int(std::lround(double(i - FFirst) * slot));
        const int x1 = Plot.left() + int(std::lround(double(i - FFirst + 1) * slot));
        // The smallest frames sit on the axis minimum: keep a sliver of them in view.
        const int top = std::min(baseline - 1, int(std::lround(ValueY(item.Size, Plot))));
        const QRect bar(QPoint(x0, top), QPoint(x1 - 1, baseline - 1));
        Painter.fillRect(bar, color);
        // Outlines only when a slot is at least 4 pixels wide; narrower bars would be all outline.
        if (slot >= 4) {
            Painter.setPen(Darker(Darker(color)));
            Painter.drawRect(bar.adjusted(0, 0, -1, 0));
        }
    }
    // The mark is drawn only when the selected frame was read for this window.
    if (FSelected >= first && FSelected < end) {
        const TFrameListItem& item = items[std::size_t(FSelected - first)];
        const QFontMetrics metrics(font());
        const QString mark = QString::number(FSelected);
        const int centre = Plot.left() + int((double(FSelected - FFirst) + 0.5) * slot);
        const int top = std::min(baseline - 1, int(std::lround(ValueY(item.Size, Plot))));
        QRect box(0, 0, metrics.horizontalAdvance(mark) + 8, metrics.height() + 2);
        box.moveCenter(QPoint(centre, top - box.height() / 2 - 3));
        // The box is kept inside the widget horizontally and never rises above its top edge.
        box.moveLeft(std::clamp(box.left(), 0, std::max(0, width() - box.width() - 1)));
        box.moveTop(std::max(0, box.top()));
        Painter.setPen(QColor(Qt::black));
        Painter.setBrush(QColor(255, 255, 225));
        Painter.drawRect(box);
        Painter.drawText(box, Qt::AlignCenter, mark);
        Painter.setBrush(Qt::NoBrush);
    }
}

void TFrameBarChart::mousePressEvent(QMouseEvent* Event)
{
    // Takes keyboard focus on any click, matching the strong focus policy set in the constructor.
    setFocus();
    if (Event->button() == Qt::LeftButton && OnClick)
        OnClick(PositionAt(int(Event->position().x())));
}
