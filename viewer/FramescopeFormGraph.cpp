/*
 * Keeps the stream frame graph window in step with the loaded document and with the list
 * selection. The graph is created once, with a callback into SelectByOffsetFunc so that a bar
 * click moves the list. GraphFollowsDocument rebinds its frame list to the current mapper after
 * every load and unload. The selection helpers pass the selected frame on only while the graph is
 * visible.
 */
#include "FramescopeForm.h"

#include "AACMapper.h"
#include "FrameDiagramFrm.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "LogDebugMessage.h"
#include "MapperFrameListSource.h"

void TFramescopeForm::CreateFrameDiagramForm()
{
    FFrameDiagramForm = new TFrameDiagramFrm(this);
    // A bar click calls back with a map record index, which SelectByOffsetFunc turns into a list
    // position.
    FFrameDiagramForm->SetFrameDiagramForm(nullptr, [this](int32_t Index) { return SelectByOffsetFunc(Index); },
                                           TFrameDiagramFrm::ftAudio, QStringLiteral("Stream Frame Graph"),
                                           QStringLiteral("Frame #"));
}

void TFramescopeForm::StreamFrameGraph1Click()
{
    try {
        if (!FFrameDiagramForm)
            return;
        FFrameDiagramForm->show(); // showing adds the bars
        FFrameDiagramForm->raise();
        FFrameDiagramForm->activateWindow();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.FrameInspector1Click call...");
    }
}

// A hidden graph holds the list but adds no bars: showing it adds them all at once.
void TFramescopeForm::GraphFollowsDocument()
{
    try {
        if (!FFrameDiagramForm)
            return;
        // The old list is detached before FGraphFrames is replaced, so the graph is not left
        // pointing at the source being destroyed.
        FFrameDiagramForm->SetList(nullptr);
        FGraphFrames = FAACMapThread ? std::make_unique<TMapperFrameListSource>(*FAACMapThread) : nullptr;
        FFrameDiagramForm->SetList(FGraphFrames.get());
        if (FGraphFrames && FFrameDiagramForm->isVisible())
            FFrameDiagramForm->RefreshForm();
        else
            FFrameDiagramForm->ClearForm();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.GraphFollowsDocument call...");
    }
}

void TFramescopeForm::SelectOffsetInGraph(int64_t Offset)
{
    if (FFrameDiagramForm && FFrameDiagramForm->isVisible())
        FFrameDiagramForm->SelectFrameIndex(Offset);
}

void TFramescopeForm::SelectRowInGraph(int Row)
{
    const int rows = FFrameListModel->rowCount();
    if (!FFrameDiagramForm || rows == 0)
        return;
    TAACFramePosition frame;
    // The clamp turns the out-of-range rows that key handling computes into the first or last
    // cached frame; for example, Up on row 0 gives -1, which selects row 0.
    if (FCache.Frame(std::clamp(Row, 0, rows - 1), frame))
        SelectOffsetInGraph(frame.Offset);
}
