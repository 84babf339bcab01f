/*
 * Paints the whole stream from a TFrameSizeSummary it does not own, splitting the frames evenly
 * over the pixel columns, and shades the window set by SetWindow. IndexAt and ColumnOf apply the
 * same proportional mapping in opposite directions, so the shaded window and the frame a click
 * picks agree. Presses and left-button drags report that frame through OnMoveTo.
 */
#include "FrameOverviewStrip.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "FrameSizeSummary.h"

TFrameOverviewStrip::TFrameOverviewStrip(QWidget* Parent) : QWidget(Parent)
{
    setFixedHeight(44);
    // Opaque painting holds because paintEvent fills the whole rect before drawing anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("The whole stream: smallest and largest frame sizes; click to move the graph there"));
}

void TFrameOverviewStrip::SetSummary(const TFrameSizeSummary* Summary)
{
    FSummary = Summary;
    update();
}

void TFrameOverviewStrip::SetWindow(int64_t First, int Width)
{
    FFirst = First;
    FWidth = Width;
    update();
}

QRect TFrameOverviewStrip::StripRect() const
{
    return rect().adjusted(1, 1, -2, -2);
}

int64_t TFrameOverviewStrip::IndexAt(int X) const
{
    const int64_t count = FSummary ? FSummary->Count() : 0;
    const QRect strip = StripRect();
    if (count == 0 || strip.width() <= 0)
        return -1;
    // Clamping maps presses outside the strip to its end columns. With 1000 frames over 200
    // columns, column 37 gives frame 185.
    const int64_t column = std::clamp<int64_t>(X - strip.left(), 0, strip.width() - 1);
    return column * count / strip.width();
}

int TFrameOverviewStrip::ColumnOf(int64_t Index) const
{
    const int64_t count = FSummary ? FSummary->Count() : 0;
    const QRect strip = StripRect();
    if (count == 0)
        return strip.left();
    // The first column c with c * count / width >= Index.
    return strip.left() + int((Index * strip.width() + count - 1) / count);
}

void TFrameOverviewStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QRect strip = StripRect();
    const int64_t count = FSummary ? FSummary->Count() : 0;
    if (count > 0 && strip.width() > 0) {
        // The largest size overall fills the height, and the max with 1 avoids dividing by zero
        // when every size is 0.
        const double scale = double(strip.height()) / std::max(1, FSummary->Max());
        const int bottom = strip.bottom();
        const QColor range(0, 128, 0), below(170, 215, 170);
        for (int c = 0; c < strip.width(); ++c) {
            const int64_t first = int64_t(c) * count / strip.width();
            // With fewer frames than columns the range collapses to one frame, so neighbouring
            // columns repeat it: 100 frames over 200 columns give frame 0 to both columns 0 and 1.
            const int64_t last = std::max(first, int64_t(c + 1) * count / strip.width() - 1);
            int32_t smallest = 0, largest = 0;
            if (!FSummary->Range(first, last, smallest, largest))
                continue;
            const int x = strip.left() + c;
            const int yMin = bottom - int(smallest * scale);
            const int yMax = bottom - int(largest * scale);
            painter.setPen(below);
            painter.drawLine(x, bottom, x, yMin);
            painter.setPen(range);
            painter.drawLine(x, yMin, x, yMax);
        }
        const int x0 = ColumnOf(FFirst);
        // The window is kept at least 2 pixels wide so that a short window stays visible.
        const int x1 = std::max(x0 + 2, ColumnOf(FFirst + FWidth));
        const QRect window(QPoint(x0, strip.top()), QPoint(std::min(x1, strip.right()), strip.bottom()));
        QColor shade = palette().color(QPalette::Highlight);
        shade.setAlpha(70);
        painter.fillRect(window, shade);
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(window);
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFrameOverviewStrip::mousePressEvent(QMouseEvent* Event)
{
    const int64_t index = IndexAt(int(Event->position().x()));
    if (Event->button() == Qt::LeftButton && index >= 0 && OnMoveTo)
        OnMoveTo(index);
}

void TFrameOverviewStrip::mouseMoveEvent(QMouseEvent* Event)
{
    const int64_t index = IndexAt(int(Event->position().x()));
    // Moves test the buttons held, not the one that changed, so a drag keeps moving the window.
    if ((Event->buttons() & Qt::LeftButton) && index >= 0 && OnMoveTo)
        OnMoveTo(index);
}
