#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QMessageBox>

#include "AACFrameCache.h"
#include "FileUtils.h"
#include "FrameDocument.h"
#include "MapperFrameListSource.h"
#include "ViewerSettings.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollBar;
class QSplitter;
class QTimer;
class SharedReadStream;
class TAACMapperThread;
class TFieldTreeView;
class TFrameDiagramFrm;
class TFrameListModel;
class TFrameListView;
class THexView;

// The viewer's main window: one ADTS file at a time, its frame list (a window of frames that
// follows one file offset), the field tree of the selected frame and the hex pane.
class TFramescopeForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* ProductName = "Framescope";
    static constexpr int64_t ScrollUnit = 100; // bytes per step of the list scroll bar

    explicit TFramescopeForm(QWidget* Parent = nullptr);
    ~TFramescopeForm() override;

    // Document.
    bool LoadFile(const std::string& FileName, bool UnsecureLoad);
    bool UnloadFile();
    bool TryDemuxFile(const std::string& FileName, bool& Cancelled);
    // Release, test, offer extraction, ask, open anyway: the way every file is opened.
    void OpenMediaFile(const std::string& FileName);
    void RefreshPosition(int64_t Offset);
    void RefreshCaption();
    void UpdatePack(int64_t Offset);

    // Navigation.
    bool SearchNextPackPositionFromPos(int64_t& Pos, bool IncludeStart, int64_t FromPos);
    bool SearchPreviousPackPositionFromPos(int64_t& Pos, int64_t FromPos);
    bool SearchBackPackPositionFromPos(int64_t& Pos, int32_t Count, int64_t FromPos);
    bool SelectByOffsetFunc(int32_t Index);
    // The frame a report line names: at Offset when it is not negative, else the Index-th
    // mapped frame.
    bool SelectReportedFrame(int64_t Index, int64_t Offset);
    void ListView1KeyDown(int Key);
    void ListView1KeyUp();
    void ListView1MouseDown();
    // The list scroll bar after the user let go of it (the bar has moved already).
    void MyScrollMouseDown();

    // Start-up and settings.
    void SetCommandLineFile(const QString& FileName) { FCommandLineFile = FileName; }
    // Where the validation modules and demultiplexer libraries are (the program's folder).
    void SetProgramFolder(const std::string& Folder) { FProgramFolder = Folder; }
    void LoadRegistrySettings();
    void SaveRegistrySettings();
    void DropFiles(const QStringList& FileNames);
    QString ListCopyText() const;
    QString TreeCopyText() const;

    // Message boxes go through here, so tests can answer them.
    using TMessageBoxHook = std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString& Text,
                                                                      QMessageBox::StandardButtons Buttons)>;
    void SetMessageBoxHook(TMessageBoxHook Hook) { FMessageBoxHook = std::move(Hook); }

    // State the window shows.
    const std::string& FileName() const { return FFileName; }
    int32_t SamplingFrequencyIndex() const { return Fsampling_frequency_index; }
    TAACFrameCache& FrameCache() { return FCache; }
    const TViewerSettings& Settings() const { return FSettings; }
    TAACMapperThread* MapThread() const { return FAACMapThread.get(); }
    int64_t CurrentPosition() const { return FCurrentPosition; }
    int64_t ScrollLastPosition() const { return FScrollLastPosition; }
    TFrameListView* ListView1 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    TFieldTreeView* TreeView1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    THexView* HexView() const { return FHexView.get(); }
    TFrameDiagramFrm* FrameDiagramForm() const { return FFrameDiagramForm; }
    QSplitter* Splitter() const { return FSplitter; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void CreateMenus();
    void FormShow();
    void FormClose();
    void FormResize();
    void Open1Click();
    void Close1Click();
    void Validation1Click();
    void HexEdit1Click();
    void StreamFrameGraph1Click();
    void CheckForUpdates1Click();
    void About1Click();
    void CopyList1Click();
    void CopyTree1Click();
    void ShowSplash();
    void CreateFrameDiagramForm();
    // Hands the graph the open file's frames list (or none) and redraws it.
    void GraphFollowsDocument();
    void SelectOffsetInGraph(int64_t Offset);
    void SelectRowInGraph(int Row);
    void MoveWindowTo(int64_t Position);
    void SetScrollBar1Position(int64_t Position);
    void ShowSelectedRow();
    // The selected row's frame, from the frame cache.
    bool SelectedRowFrame(TAACFramePosition& Frame) const;
    bool SelectedRowOffset(int64_t& Offset) const;
    bool Covers(int64_t FromPos) const;
    int64_t FileSize() const;
    void ApplySettings();
    void CollectSettings();
    void UpdateMappingStatus();
    QMessageBox::StandardButton Message(QMessageBox::Icon Icon, const QString& Text,
                                        QMessageBox::StandardButtons Buttons = QMessageBox::Ok);

    std::string FFileName;
    std::unique_ptr<SharedReadStream> FFileStream;
    std::unique_ptr<TAACMapperThread> FAACMapThread;
    TFrameDocument FDocument{FFileStream, FAACMapThread};
    int32_t Fsampling_frequency_index = 0; // the mapper's, so the list and the map agree
    std::unique_ptr<THexView> FHexView;
    TFrameDiagramFrm* FFrameDiagramForm = nullptr;
    std::unique_ptr<TMapperFrameListSource> FGraphFrames; // the graph's view of FAACMapThread's map
    TAACFrameCache FCache;
    TFrameListModel* FFrameListModel = nullptr;
    int64_t FCurrentPosition = 0;
    int64_t FScrollLastPosition = 0;
    Tadts_frame FUpdatePackFrame{};
    TViewerSettings FSettings;
    QString FCommandLineFile;
    std::string FProgramFolder = LibraryFolder();
    bool FShownOnce = false;
    bool FClosed = false;
    TMessageBoxHook FMessageBoxHook;

    QSplitter* FSplitter = nullptr;
    QLabel* FStatusLabel = nullptr;
    QTimer* FStatusTimer = nullptr;
    QAction* FCheckForUpdatesAction = nullptr;
    QMenu* FListPopup = nullptr;
    QMenu* FTreePopup = nullptr;
};
