/*
 * Lists the streams of a demultiplexer that the caller has already loaded, one row per stream,
 * filled the first time the window is shown. Selecting a row proposes a free output name in the
 * save folder and enables the extract button only when the stream's media type is in the wanted
 * category. The "..." button lets the user pick another name. Extracting copies the stream under a
 * progress window whose Cancel stops the copy. The dialog then accepts on completion or
 * cancellation, or shows an error and stays open.
 */
#include "QvDemuxStreamForm.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "BusyCursor.h"
#include "CVDMXMediaTypes.h"
#include "DemuxOutputName.h"
#include "DemuxStreamCopy.h"
#include "FileUtils.h"
#include "LogDebugMessage.h"
#include "ProcessingForm.h"
#include "QVDemuxEx.h"

namespace {

QString Q(const std::string& Text)
{
    return QString::fromStdString(Text);
}

// Removes what a failed extraction left behind; never anything but a regular file.
void RemoveIncompleteFile(const std::string& FileName)
{
    std::error_code ec;
    // The error_code overloads keep a missing file or a failed check from throwing. When
    // is_regular_file is false, nothing is removed.
    if (std::filesystem::is_regular_file(FileName, ec))
        std::filesystem::remove(FileName, ec);
}

} // namespace

TQvDemuxStreamForm::TQvDemuxStreamForm(TQVDemuxEx* Demux, const std::string& FileNameIn, int32_t QuovaMediaType,
                                       const std::string& SaveFolder, QWidget* Parent)
    : QDialog(Parent), FDemux(Demux), FFileNameIn(FileNameIn), FQuovaMediaType(QuovaMediaType), FSaveFolder(SaveFolder)
{
    setWindowTitle(QStringLiteral("Extract Elementary Stream"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    ListViewStreamInfo = new QTableWidget(0, 3, this);
    ListViewStreamInfo->setHorizontalHeaderLabels({QStringLiteral("Prog ID"), QStringLiteral("Stream ID"),
                                                   QStringLiteral("Stream Type")});
    ListViewStreamInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewStreamInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewStreamInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewStreamInfo->setShowGrid(true);
    ListViewStreamInfo->verticalHeader()->hide();
    ListViewStreamInfo->verticalHeader()->setDefaultSectionSize(ListViewStreamInfo->fontMetrics().height() + 6);
    const int widths[] = {60, 60, 185};
    for (int c = 0; c < 3; ++c) // never narrower than the caption
        ListViewStreamInfo->setColumnWidth(c, std::max(widths[c], ListViewStreamInfo->horizontalHeader()->sectionSizeHint(c)));
    ListViewStreamInfo->horizontalHeader()->setStretchLastSection(true);

    // With no save folder, the box starts at the temporary folder until a row selection puts a
    // file name there.
    leOutputFileName = new QLineEdit(Q(FSaveFolder.empty() ? TempFolder() : FSaveFolder), this);
    leOutputFileName->setReadOnly(true);
    btnSaveFile = new QPushButton(QStringLiteral("..."), this);
    btnSaveFile->setFixedWidth(btnSaveFile->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    // Turning off auto-default on the other buttons keeps Enter bound to the extract button, the
    // dialog's default.
    btnSaveFile->setAutoDefault(false);
    btnDemuxAndLoad = new QPushButton(QStringLiteral("Demultiplex and Load"), this);
    btnDemuxAndLoad->setEnabled(false);
    btnDemuxAndLoad->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setAutoDefault(false);

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(leOutputFileName, 1);
    outputRow->addWidget(btnSaveFile);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnDemuxAndLoad);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListViewStreamInfo, 1);
    layout->addWidget(new QLabel(QStringLiteral("Output Filename"), this));
    layout->addLayout(outputRow);
    layout->addLayout(buttons);
    resize(341, 230);

    connect(ListViewStreamInfo, &QTableWidget::itemSelectionChanged, this,
            &TQvDemuxStreamForm::ListViewStreamInfoSelectItem);
    connect(ListViewStreamInfo, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ListViewStreamInfoDblClick(row); });
    connect(btnSaveFile, &QPushButton::clicked, this, &TQvDemuxStreamForm::btnSaveFileClick);
    connect(btnDemuxAndLoad, &QPushButton::clicked, this, &TQvDemuxStreamForm::btnDemuxAndLoadClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TQvDemuxStreamForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Rows are filled on the first show only; later shows keep the rows and the selection.
    if (!FShownOnce) {
        FShownOnce = true;
        RefreshStreamList();
    }
}

void TQvDemuxStreamForm::RefreshStreamList()
{
    try {
        if (!FDemux) {
            LogDebugMessage("vld: Error in TQvDemuxStreamForm.RefreshStreamList - demultiplexer not set.\r\n");
            return;
        }
        int32_t count = 0;
        if (!FDemux->GetStreamsCount(count)) {
            LogDebugMessage("vld: Error in TQvDemuxStreamForm.RefreshStreamList - could not get the stream count.\r\n");
            return;
        }
        // Rows and FStreamInfo are cleared together, so row i always matches FStreamInfo[i].
        // SelectedStreamWanted and the copy's stream index rely on this.
        ListViewStreamInfo->setRowCount(0);
        FStreamInfo.clear();
        TBusyCursor busy;
        for (int32_t i = 0; i < count; ++i) {
            TStreamInfo info;
            FDemux->GetStreamMediaType(i, info.ProgramID, info.MediaType, info.StreamID);
            FStreamInfo.push_back(info);
            ListViewStreamInfo->insertRow(i);
            ListViewStreamInfo->setItem(i, 0, new QTableWidgetItem(QString::number(info.ProgramID)));
            ListViewStreamInfo->setItem(i, 1, new QTableWidgetItem(QString::number(info.StreamID)));
            ListViewStreamInfo->setItem(i, 2, new QTableWidgetItem(Q(GetMediaTypeName(info.MediaType))));
        }
        // Selecting the first row fires itemSelectionChanged, which proposes an output name and
        // sets the button's state.
        if (ListViewStreamInfo->rowCount() > 0)
            ListViewStreamInfo->selectRow(0);
    } catch (...) {
        LogDebugMessage("vld: Error in RefreshStreamList call...\r\n");
    }
}

bool TQvDemuxStreamForm::SelectedStreamWanted() const
{
    const int row = ListViewStreamInfo->currentRow();
    // Both a selection and a current row inside FStreamInfo are required, since currentRow can
    // stay set while nothing is selected.
    return ListViewStreamInfo->selectionModel()->hasSelection() && row >= 0 && std::size_t(row) < FStreamInfo.size()
           && IsMediaTypeInCategory(FQuovaMediaType, FStreamInfo[std::size_t(row)].MediaType);
}

void TQvDemuxStreamForm::ListViewStreamInfoSelectItem()
{
    try {
        const int row = ListViewStreamInfo->currentRow();
        if (!ListViewStreamInfo->selectionModel()->hasSelection() || row < 0 || std::size_t(row) >= FStreamInfo.size()) {
            btnDemuxAndLoad->setEnabled(false);
            return;
        }
        // A name is proposed even for a stream outside the wanted category, so the box shows where
        // it would go; only the button stays disabled.
        FFileNameOut = GetFreeOutputFileName(FFileNameIn, FSaveFolder, FStreamInfo[std::size_t(row)].MediaType);
        leOutputFileName->setText(Q(FFileNameOut));
        btnDemuxAndLoad->setEnabled(SelectedStreamWanted());
    } catch (...) {
        LogDebugMessage("vld: Error in TQvDemuxStreamForm.ListViewStreamInfoSelectItem call...\r\n");
    }
}

void TQvDemuxStreamForm::ListViewStreamInfoDblClick(int Row)
{
    // A double-click acts only on the current row, and only under the same check the button uses.
    if (Row == ListViewStreamInfo->currentRow() && SelectedStreamWanted())
        btnDemuxAndLoadClick();
}

void TQvDemuxStreamForm::btnSaveFileClick()
{
    try {
        const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Output Filename"), Q(FFileNameOut),
                                                            QString(), nullptr, QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            return; // a cancelled dialog keeps the name there was
        const std::string name = chosen.toStdString();
        std::error_code ec;
        // With an error_code, equivalent returns false when either path does not exist, such as a
        // new name. So only an existing file that is the input itself is refused.
        if (std::filesystem::equivalent(name, FFileNameIn, ec)) {
            ShowError(QStringLiteral("The file %1 is the file being extracted from.").arg(chosen));
            return;
        }
        if (FileExists(name)) {
            QMessageBox question(QMessageBox::Question, windowTitle(),
                                 QStringLiteral("The file %1 already exists. Do you want to replace it?").arg(chosen),
                                 QMessageBox::Ok | QMessageBox::Cancel, this);
            if (question.exec() != QMessageBox::Ok)
                return;
            // An OK deletes the existing file at once, before any extraction starts.
            if (std::remove(name.c_str()) != 0) {
                ShowError(QStringLiteral("Cannot delete %1 file.").arg(chosen));
                return;
            }
        }
        FFileNameOut = name;
        // FFileNameOut takes the name in either case; the box shows it only when its folder
        // exists.
        if (DirectoryExists(ExtractFilePath(name)))
            leOutputFileName->setText(chosen);
    } catch (...) {
        LogDebugMessage("vld: Error in TQvDemuxStreamForm.btnSaveFileClick call...\r\n");
    }
}

void TQvDemuxStreamForm::btnDemuxAndLoadClick()
{
    try {
        // Checked again because a double-click or the default button can reach here too. An
        // unwanted stream or an empty name does nothing.
        if (!FDemux || !SelectedStreamWanted() || FFileNameOut.empty())
            return;
        // The current row is the stream index, because rows were inserted in stream order.
        const int32_t index = ListViewStreamInfo->currentRow();
        TDemuxCopyResult result;
        int systemError = 0;
        {
            TBusyCursor busy;
            ShowProcessingForm();
            AddMessageToProcessingForm(QStringLiteral("Demultiplexing..."));
            AddMessageToProcessingForm(QStringLiteral("Size : 0 bytes"));
            // The callback receives the bytes written so far and rewrites the last log line with
            // them. It returns false, which stops the copy, once Cancel or Escape has been
            // pressed.
            result = CopyDemuxedStreamToFile(*FDemux, index, FFileNameOut, [](int64_t size) {
                UpdateLastMessageToProcessingForm(QStringLiteral("Size : %1 bytes").arg(size));
                return !IsProcessingCanceled();
            }, systemError);
            // Reached on every normal return from the copy; the catch below closes the window
            // after an exception.
            CloseProcessingForm();
        }
        const QString name = Q(FFileNameOut);
        // A nonzero errno value adds its system message in parentheses after the file name; zero
        // adds nothing.
        const QString reason = systemError != 0 ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)))
                                                : QString();
        switch (result) {
        case TDemuxCopyResult::Completed:
            accept();
            return;
        case TDemuxCopyResult::Canceled:
            FPartial = true; // the caller still opens what was copied, marked as partial
            accept();
            return;
        case TDemuxCopyResult::CannotAllocate:
            ShowError(QStringLiteral("Not enough memory to extract the stream."));
            return;
        case TDemuxCopyResult::CannotCreate:
            ShowError(QStringLiteral("Cannot create the file %1%2.").arg(name, reason));
            return;
        case TDemuxCopyResult::CannotWrite:
            // Write and delivery failures delete the partial output, and the dialog stays open for
            // another try.
            RemoveIncompleteFile(FFileNameOut);
            ShowError(QStringLiteral("Cannot write the file %1%2. The extraction stopped and the incomplete file was removed.")
                          .arg(name, reason));
            return;
        case TDemuxCopyResult::DeliveryFailed:
            RemoveIncompleteFile(FFileNameOut);
            ShowError(QStringLiteral("The demultiplexer could not deliver this stream completely. "
                                     "The incomplete file %1 was removed.").arg(name));
            return;
        }
    } catch (...) {
        // Without this, an exception during the copy would leave the application-modal progress
        // window up.
        CloseProcessingForm();
        LogDebugMessage("vld: Error in TQvDemuxStreamForm.btnDemuxAndLoadClick call...\r\n");
    }
}

void TQvDemuxStreamForm::ShowError(const QString& Text)
{
    // Error boxes are modal over this window and use its title.
    QMessageBox box(QMessageBox::Critical, windowTitle(), Text, QMessageBox::Ok, this);
    box.exec();
}
