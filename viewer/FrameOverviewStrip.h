#pragma once
#include <cstdint>
#include <functional>

#include <QWidget>

class TFrameSizeSummary;

// A strip above the bars with the whole stream's frame sizes: one column of pixels per range of
// frames, drawn from its smallest to its largest size, and the graph's visible window marked. A
// press (or a drag) asks to move the window to the frame under the mouse.
class TFrameOverviewStrip : public QWidget {
    Q_OBJECT
public:
    explicit TFrameOverviewStrip(QWidget* Parent = nullptr);

    void SetSummary(const TFrameSizeSummary* Summary);
    void SetWindow(int64_t First, int Width);

    std::function<void(int64_t Index)> OnMoveTo;

    // The frame a column of the strip stands for (its first frame); -1 without frames.
    int64_t IndexAt(int X) const;
    // The first column of the strip that stands for Index.
    int ColumnOf(int64_t Index) const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

private:
    QRect StripRect() const;

    const TFrameSizeSummary* FSummary = nullptr;
    int64_t FFirst = 0;
    int FWidth = 40;
};
