#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;
class TQVDemuxEx;

// "Extract Elementary Stream": the streams of an open container; the user picks one of the
// wanted media category and an output file, and the stream is copied into that file.
class TQvDemuxStreamForm : public QDialog {
    Q_OBJECT
public:
    struct TStreamInfo {
        int32_t ProgramID = 0;
        int32_t StreamID = 0;
        int32_t MediaType = 0;
    };

    // Demux: the container, open, owned by the caller. SaveFolder ends in "/" or is empty.
    TQvDemuxStreamForm(TQVDemuxEx* Demux, const std::string& FileNameIn, int32_t QuovaMediaType,
                       const std::string& SaveFolder, QWidget* Parent = nullptr);

    const std::string& FileNameOut() const { return FFileNameOut; }
    // The copy was cancelled in the progress window: the output holds only part of the stream.
    bool Partial() const { return FPartial; }
    const std::vector<TStreamInfo>& StreamInfo() const { return FStreamInfo; }

    void RefreshStreamList();
    void btnSaveFileClick();
    void btnDemuxAndLoadClick();

    QTableWidget* ListViewStreamInfo = nullptr;
    QLineEdit* leOutputFileName = nullptr;
    QPushButton* btnSaveFile = nullptr;
    QPushButton* btnDemuxAndLoad = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void ListViewStreamInfoSelectItem();
    void ListViewStreamInfoDblClick(int Row);
    bool SelectedStreamWanted() const;
    void ShowError(const QString& Text);

    TQVDemuxEx* FDemux;
    std::string FFileNameIn;
    int32_t FQuovaMediaType;
    std::string FSaveFolder;
    std::string FFileNameOut;
    std::vector<TStreamInfo> FStreamInfo; // one entry per stream: no fixed table to overflow
    bool FPartial = false;
    bool FShownOnce = false;
};
