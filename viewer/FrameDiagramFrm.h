#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <QWidget>

#include "AACMapTypes.h"
#include "FrameListSource.h"
#include "FrameSizeSummary.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class TFrameBarChart;
class TFrameOverviewStrip;

// The "Stream Frame Graph" window: one bar per item of a frames list (the caller's), in a sliding
// window of 40 to 120 bars, growing once a second while the list grows. It keeps nothing per bar:
// the visible bars are read from the list when drawn, and the whole stream's sizes are summed up
// in a fixed-size summary. Selecting a bar calls back with its index; the owner selects bars by
// file offset without a call back.
class TFrameDiagramFrm : public QWidget {
    Q_OBJECT
public:
    enum TFormType { ftVideo = 0, ftGOP = 1, ftAudio = 2 };
    static constexpr int MinVisibleBars = 40;
    static constexpr int MaxVisibleBars = 120;
    static constexpr int ZoomStep = 20;
    static constexpr int RefreshInterval = 1000; // milliseconds
    static constexpr int DesignWidth = 693;
    static constexpr int DesignHeight = 348;
    static constexpr int64_t ReadBatch = 2048; // items read at once while bars are added

    using TSelectFunc = std::function<bool(int32_t Index)>;

    explicit TFrameDiagramFrm(QWidget* Parent = nullptr);

    bool SetFrameDiagramForm(const TFrameListSource* FrameList, TSelectFunc SelectFunc, int FormType,
                             const QString& FormCaption, const QString& FrameString);
    void SetList(const TFrameListSource* FrameList);
    void RefreshForm();
    void ClearForm();
    // Selects the bar of the frame holding Offset, without calling back.
    void SelectFrameIndex(int64_t Offset);
    // Selects bar Index + Interval (clamped to the bars), scrolls to it and calls back.
    void SelectFrameFromIndex(int64_t Index, int64_t Interval);

    void btnZoomInClick();
    void btnZoomOutClick();
    void Chart1KeyDown(int Key);
    // One tick of the refresh timer: new bars, and the timer stops once the list is complete.
    void RefreshTimerTick();

    bool RefreshTimerActive() const;
    int64_t BarCount() const { return FFramesAdded; }
    int64_t FirstVisibleBar() const { return FFirst; }
    int VisibleBars() const { return FVisibleBars; }
    int64_t SelectedBar() const { return FLastIndex; }
    const TFrameSizeSummary& Summary() const { return FSummary; }

    TFrameOverviewStrip* Overview = nullptr;
    TFrameBarChart* Chart1 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QLabel* lblStart = nullptr;
    QLabel* lblEnd = nullptr;
    QPushButton* btnZoomIn = nullptr;
    QPushButton* btnZoomOut = nullptr;
    QLineEdit* edOffset = nullptr;
    QLineEdit* edSize = nullptr;
    QLineEdit* edFrame = nullptr;
    QLabel* lblFrame = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QLineEdit* AddBox(class QHBoxLayout* Row, const QString& Caption, QLabel** Label = nullptr);
    void FormShow();
    void StartTimerIfIncomplete();
    void RefreshFrames();
    void RefreshChart();
    void RefreshBottomAxis();
    void RefreshScrollBar();
    void RefreshBoxes();
    void ScrollBar1Change(int Position);
    void ScrollTo(int64_t First);
    void SelectBar(int64_t Index);
    // Selects a bar the user chose and tells the owner.
    void ChooseBar(int64_t Index);
    void Chart1Click(double Position);
    void OverviewMoveTo(int64_t Index);
    void ViewAsAudioForm();
    int64_t GetMapIndexOfOffset(int64_t Offset);
    bool ReadItem(int64_t Index, TFrameListItem& Item) const;
    QColor BarColor(const TFrameListItem& Item) const;
    bool IsGraphKey(int Key) const;

    const TFrameListSource* FFrameList = nullptr;
    TSelectFunc FSelectFunc;
    int FFormType = ftAudio;
    int64_t FFramesAdded = 0;
    int64_t FLastIndex = -1;
    int64_t FFirst = 0;
    int FVisibleBars = MinVisibleBars;
    TFrameSizeSummary FSummary;
    std::vector<TFrameListItem> FBatch; // ReadBatch items, reused
    QTimer* FRefreshTimer = nullptr;
    // The boxes only the video layouts show.
    QLineEdit* edGOP = nullptr;
    QLineEdit* edType = nullptr;
    QLineEdit* edFrameCount = nullptr;
    QLineEdit* edFirstFrame = nullptr;
    std::vector<QWidget*> FVideoBoxes;
};
