// The viewer's ways into the validation window and the stream extraction window, and the jump
// from a report line back to its frame.
#include "FramescopeForm.h"

#include "AACMapper.h"
#include "FileUtils.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "LogDebugMessage.h"
#ifdef FRAMESCOPE_HAVE_DEMUX
#include "CVDMXMediaTypes.h"
#include "LoadFileForDemux.h"
#endif
#ifdef FRAMESCOPE_HAVE_VALIDATION
#include "MediaValidationForm.h"
#include "ValidationModuleUtils.h"

namespace {

// The only module the viewer asks for.
constexpr uint32_t ViewerModulesFlags = SonarisModuleFlag;

} // namespace
#endif

void TFramescopeForm::Validation1Click()
{
    try {
        if (FFileName.empty()) {
            Message(QMessageBox::Critical, QStringLiteral("There is no file loaded."));
            return;
        }
#ifdef FRAMESCOPE_HAVE_VALIDATION
        // A stored -1 becomes a mask with every bit set.
        uint32_t mask = uint32_t(FSettings.LastUsedModules);
        // Report lines jump back through SelectReportedFrame, and the mask is stored only when the
        // dialog returns true.
        if (ShowMediaValidation(FProgramFolder, FFileName, ViewerModulesFlags, mask, this,
                                [this](const TReportFrameReference& frame) { SelectReportedFrame(frame.Index, frame.Offset); }))
            FSettings.LastUsedModules = int(mask);
#endif
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.Validation1Click call...");
    }
}

bool TFramescopeForm::TryDemuxFile(const std::string& FileName, bool& Cancelled)
{
    Cancelled = false;
#ifdef FRAMESCOPE_HAVE_DEMUX
    try {
        std::string written;
        std::string folder = FSettings.DemuxFolder.toStdString();
        bool partial = false;
        if (!LoadFileForDemux(FileName, CVDMXMediaTypes::MTC_AAC, written, Cancelled, folder, partial, this,
                              FProgramFolder))
            return false;
        // The folder the user chose is kept only when the extraction was not cancelled.
        if (!Cancelled)
            FSettings.DemuxFolder = QString::fromStdString(folder);
        // The extracted file must exist and pass the full format tests; on failure OpenMediaFile's
        // prompt follows, and it offers the original file.
        if (Cancelled || written.empty() || !FileExists(written) || !LoadFile(written, false))
            return false;
        // A partial extraction still loads, and the mark is appended after LoadFile has refreshed
        // the caption.
        if (partial)
            setWindowTitle(windowTitle() + QStringLiteral(" [partial: extraction cancelled]"));
        return true;
    } catch (...) {
        LogDebugMessage("vld: Error in TFramescopeForm.TryDemuxFile() call...");
    }
#else
    (void)FileName;
#endif
    return false;
}

bool TFramescopeForm::SelectReportedFrame(int64_t Index, int64_t Offset)
{
    try {
        if (!FFileStream || !FAACMapThread)
            return false;
        // A negative Offset means the report gave only a frame index, which is looked up in the
        // map; an index the map lacks fails.
        if (Offset < 0) {
            TAACMap map{};
            if (Index < 0 || !FAACMapThread->GetMapRecord(Index, map))
                return false;
            Offset = map.Offset;
        }
        // An offset at or past the end fails before the list moves.
        if (Offset >= FileSize())
            return false;
        MoveWindowTo(Offset);
        if (FFrameListModel->rowCount() == 0)
            return false;
        ListView1->SelectRow(0);
        ShowSelectedRow();
        ListView1->viewport()->update();
        return true;
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.SelectReportedFrame call...");
        return false;
    }
}
