/*
 * Opens and closes the AAC file the viewer shows, and fills the frame list and header tree from
 * it. OpenMediaFile unloads whatever was open and checks that the file exists and is readable. It
 * then tries LoadFile with the format tests, then extraction through TryDemuxFile, and last asks
 * the user whether to load anyway. LoadFile replaces the read stream, the mapper thread and the
 * hex pane, then fills the list from offset zero, and UnloadFile resets the same state.
 * RefreshPosition fills the shared frame cache under its lock, and UpdatePack decodes one frame
 * header for the tree and the hex pane.
 */
#include "FramescopeForm.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "AACMapper.h"
#include "BusyCursor.h"
#include "FieldTreeView.h"
#include "FileUtils.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "HexView.h"
#include "LogDebugMessage.h"
#include "MediaUtils.h"
#include "SharedReadStream.h"
#ifdef FRAMESCOPE_HAVE_DEMUX
#include "QvDemux.h"
#endif

namespace {

// Another container or video format, or not an ADTS stream of AAC: the tests of an opening.
bool PassesFormatTests(const std::string& FileName, int32_t& SamplingFrequencyIndex)
{
    int32_t packetSize = 0, packetOffset = 0;
    // Checks by file name come first, and any match rejects the file before a stream is opened for
    // the content checks.
    if (IsQT(FileName) || IsTS(FileName, packetSize, packetOffset) || IsPS(FileName) || IsAVIFile(FileName)
        || IsWAVEFile(FileName))
        return false;
    SharedReadStream probe;
    if (!probe.Open(FileName))
        return false;
    // Elementary video streams are rejected on the opened probe before the AAC checks run.
    if (IsDV(probe) || IsMP2V_Ex(probe) || IsVC1(probe) || IsVC3(probe))
        return false;
    if (!IsAAC(probe))
        return false;
    int32_t index = -1;
    // IsAACES fills index, which is written back to the caller only after every test has passed.
    if (!IsAACES(FileName, index))
        return false;
#ifdef FRAMESCOPE_HAVE_DEMUX
    int32_t mediaType = 0;
    // A first elementary-stream media type outside 140 to 143 rejects the file, but only when the
    // demux libraries are present; a failed library check or type lookup lets the file through.
    if (CheckMPEG2Libraries() && GetFirstESMediaType(FileName, mediaType) && (mediaType < 140 || mediaType > 143))
        return false;
#endif
    SamplingFrequencyIndex = index;
    return true;
}

} // namespace

bool TFramescopeForm::LoadFile(const std::string& FileName, bool UnsecureLoad)
{
    // UnsecureLoad skips every format test; the shown callers pass true only after the user agreed
    // to open a file that failed them.
    if (!UnsecureLoad) {
        try {
            int32_t index = -1; // the index frames are taken by is the mapper's own probe
            // An exception from any test counts as a failure, so the caller goes on to extraction
            // or to the prompt.
            if (!PassesFormatTests(FileName, index))
                return false;
        } catch (...) {
            LogDebugMessage("Error in TFramescopeForm.LoadFile call...");
            return false;
        }
    }

    std::unique_ptr<TAACMapperThread> mapper;
    try {
        auto stream = std::make_unique<SharedReadStream>();
        // The file is opened before any current state is touched, so a file that cannot be opened
        // leaves the form's fields as they were.
        if (!stream->Open(FileName)) {
            LogDebugMessage("Error in TFramescopeForm.LoadFile call...");
            return false;
        }
        if (FHexView)
            FHexView->CloseFile();
        TreeView1->clear();
        FFileName = FileName;
        FFileStream = std::move(stream);

        FAACMapThread.reset(); // the previous file's worker stops before the next one starts
        mapper = std::make_unique<TAACMapperThread>();
        mapper->SetAACMapperFile(FileName, 0, 0);
        FAACMapThread = std::move(mapper);
        // The list finds frames beyond the map by the mapper's index, so the two never disagree
        // (an unchecked file included).
        Fsampling_frequency_index = FAACMapThread->SamplingFrequencyIndex();
        // The graph is rebuilt right after the new mapper is installed, so its list is made over
        // this mapper rather than the one reset above.
        GraphFollowsDocument();

        // The cache is filled from the start of the file, and FCurrentPosition is reset so a later
        // resize also rebuilds from offset zero.
        ScrollBar1->setValue(0);
        RefreshCaption();
        FCurrentPosition = 0;
        RefreshPosition(0);
        FScrollLastPosition = 0;

        const int64_t size = FileSize();
        // Each scroll step stands for ScrollUnit bytes; for a ScrollUnit of 1000, a 25,000-byte
        // file gives the range 0 to 24, and the clamp keeps tiny or huge files within 0 and
        // INT32_MAX - 1.
        ScrollBar1->setRange(0, int(std::clamp<int64_t>(size / ScrollUnit - 1, 0, INT32_MAX - 1)));
        ScrollBar1->setPageStep(10);

        // The hex pane is bound before the first row is shown, so that row's bytes are marked.
        FHexView = std::make_unique<THexView>();
        FHexView->Init(Memo1, ScrollBar2);
        FHexView->OpenFile(FileName);

        // With at least one row, the first frame is selected and decoded so the tree, hex pane and
        // graph open on it; if its offset cannot be read, the tree is left empty.
        if (FFrameListModel->rowCount() > 0) {
            ListView1->setFocus();
            ListView1->SelectRow(0);
            int64_t offset = 0;
            if (SelectedRowOffset(offset)) {
                UpdatePack(offset);
                SelectOffsetInGraph(offset);
            } else {
                TreeView1->clear();
            }
        }
        ListView1->viewport()->update();
        UpdateMappingStatus();
        return true;
    } catch (...) {
        // The mapper is still owned here only if the throw came before it was moved into
        // FAACMapThread.
        mapper.reset();
        LogDebugMessage("Error in TFramescopeForm.LoadFile call...");
        return false;
    }
}

bool TFramescopeForm::UnloadFile()
{
    try {
        FFileName.clear();
        FFileStream.reset();
        FAACMapThread.reset(); // stops its worker
        GraphFollowsDocument();
        RefreshCaption();
        {
            // The count is cleared under the same lock RefreshPosition writes it under; with no
            // stream, RefreshPosition then leaves it at zero and the list empty.
            std::lock_guard<std::mutex> lock(FCache.FAACFramesLock);
            FCache.FAACFramesCount = 0;
        }
        RefreshPosition(0);
        ListView1->viewport()->update();
        if (FHexView)
            FHexView->CloseFile();
        Memo1->clear();
        TreeView1->clear();
        // An empty range leaves the scroll bar with no positions until the next LoadFile.
        ScrollBar1->setRange(0, 0);
        FScrollLastPosition = 0;
        FCurrentPosition = 0;
        UpdateMappingStatus();
        return true;
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.UnloadFile call...");
        return false;
    }
}

void TFramescopeForm::OpenMediaFile(const std::string& FileName)
{
    // The current file is closed first, so every failure below leaves an empty window.
    UnloadFile();
    if (!FileExists(FileName)) {
        Message(QMessageBox::Critical, QStringLiteral("The file \"%1\" does not exist.").arg(QString::fromStdString(FileName)));
        return;
    }
    if (!IsFileReadable(FileName)) {
        Message(QMessageBox::Critical, QStringLiteral("The file \"%1\" cannot be read.").arg(QString::fromStdString(FileName)));
        return;
    }
    if (LoadFile(FileName, false))
        return;
    bool cancelled = false;
    // Extraction is tried only after the direct load failed, and a cancel by the user ends the
    // opening without the prompt below.
    if (TryDemuxFile(FileName, cancelled))
        return;
    if (cancelled)
        return;
    if (Message(QMessageBox::Warning, QStringLiteral("This is not a valid AAC audio stream.\r\nDo you want to open it anyway?"),
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        LoadFile(FileName, true);
}

// The list shows the frames from Offset on: the map's records where the mapper has been, the
// frames found in the file beyond (the document decides).
void TFramescopeForm::RefreshPosition(int64_t Offset)
{
    try {
        int count = 0;
        {
            std::lock_guard<std::mutex> lock(FCache.FAACFramesLock);
            // At most the visible row count, and never more than Capacity, frames are read from
            // Offset into the cache buffer.
            FCache.FRowsCount = ListView1->VisibleRowCount();
            if (FFileStream) {
                int64_t firstIndex = -1;
                FCache.FAACFramesCount = FDocument.ReadFrames(Offset, std::min(FCache.FRowsCount, TAACFrameCache::Capacity),
                                                              FCache.FAACFrames.data(), firstIndex);
                // Until the map holds the first row the shading keeps its parity.
                if (firstIndex >= 0)
                    FCache.FListViewGrayItemsMode = int(firstIndex % 2);
            }
            FCache.FRowsCount = ListView1->VisibleRowCount();
            // The count is taken inside the lock, but the model is told of it only after the lock
            // is released.
            count = std::min(FCache.FAACFramesCount, TAACFrameCache::Capacity);
        }
        FFrameListModel->SetItemCount(count);
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.RefreshPosition call...");
    }
}

// The tree reads the frame's fields from the stream itself; here only the header is decoded.
void TFramescopeForm::UpdatePack(int64_t Offset)
{
    try {
        TBusyCursor busy;
        if (!FFileStream)
            return;
        uint8_t header[aac::AdtsHeaderWithCrcSize];
        // ReadHeaderBytes gives the number of header bytes it could read; zero or less, as past
        // the end of the file, leaves the tree and the hex pane as they were.
        const int32_t read = FDocument.ReadHeaderBytes(Offset, header);
        if (read <= 0)
            return;
        parse_adts_frame(header, read, FUpdatePackFrame);
        if (FHexView) {
            FHexView->RefreshFileData(Offset);
            // The selection spans frame_length from the parsed header, so the hex pane marks the
            // whole frame and not only its header.
            FHexView->SetSelection(Offset, FUpdatePackFrame.adts_variable_header.frame_length);
        }
        TreeView1->ShowFrame(FUpdatePackFrame, *FFileStream, Offset);
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.UpdatePack call...");
    }
}

int64_t TFramescopeForm::FileSize() const
{
    // -1 stands for no open file.
    return FFileStream ? FFileStream->Size() : -1;
}
