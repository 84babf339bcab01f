#pragma once
#include <cstdint>
#include <functional>

#include <QColor>
#include <QWidget>

#include "AACMapTypes.h"
#include "FrameListSource.h"

class QPainter;

// The frame graph's bar chart: one bar per frame, its height the frame's size, drawn for the
// visible window of bars only, read from the frames list when painted (no object per bar). The bottom axis
// shows bar indices from First - 0.5 to First + Width - 0.5, the left axis AxisMin to AxisMax with
// grid lines a quarter of AxisMax apart; the selected bar is darker and carries its index.
class TFrameBarChart : public QWidget {
    Q_OBJECT
public:
    explicit TFrameBarChart(QWidget* Parent = nullptr);

    // Items: the frames list; Count: how many of its items are bars.
    void SetBars(const TFrameListSource* Items, int64_t Count);
    void SetWindow(int64_t First, int Width);
    void SetAxis(int32_t AxisMin, int32_t AxisMax);
    void SetSelected(int64_t Index);

    // A bar's colour; the selected bar is drawn in a darker shade of it.
    std::function<QColor(const TFrameListItem& Item)> BarColor;
    // A press in the chart, as a position on the bottom axis (bar index units).
    std::function<void(double Position)> OnClick;

    QRect PlotRect() const;
    double PositionAt(int X) const;
    static QColor Darker(const QColor& Color);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    double ValueY(double Value, const QRect& Plot) const;
    void PaintLeftAxis(QPainter& Painter, const QRect& Plot) const;
    void PaintBottomAxis(QPainter& Painter, const QRect& Plot) const;
    void PaintBars(QPainter& Painter, const QRect& Plot) const;

    const TFrameListSource* FItems = nullptr;
    int64_t FCount = 0;
    int64_t FFirst = 0;
    int FWidth = 40;
    int32_t FAxisMin = 0;
    int32_t FAxisMax = 0;
    int64_t FSelected = -1;
};
