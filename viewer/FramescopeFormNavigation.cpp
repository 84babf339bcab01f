/*
 * Moves the frame list through the file in response to keys, scroll bar clicks, graph bars and
 * report lines. Each search picks its source through Covers: map records where the mapper has
 * been, a direct search of the file beyond that. MoveWindowTo is the common end of most moves. It
 * refills the cache from the new first frame, records that offset as FCurrentPosition and puts the
 * scroll bar at offset / ScrollUnit. The selected row's frame comes from the shared cache, and
 * ShowSelectedRow passes it to the header tree, the hex pane and the graph.
 */
#include "FramescopeForm.h"

#include <QScrollBar>

#include "AACMapper.h"
#include "BusyCursor.h"
#include "FieldTreeView.h"
#include "FrameListModel.h"
#include "FrameListView.h"
#include "HexView.h"
#include "LogDebugMessage.h"
#include "SharedReadStream.h"

// The map answers where the worker has been; beyond that the file is searched directly.
bool TFramescopeForm::Covers(int64_t FromPos) const
{
    return FDocument.Covers(FromPos);
}

bool TFramescopeForm::SearchNextPackPositionFromPos(int64_t& Pos, bool IncludeStart, int64_t FromPos)
{
    try {
        // The search fails with no file or mapper, or when FromPos is at or past the end; Pos is
        // written only on success.
        if (FFileName.empty() || !FFileStream || !FAACMapThread || FromPos >= FileSize())
            return false;
        TAACMap map{};
        const bool found = Covers(FromPos) ? FAACMapThread->GetAACNextMapRecord(FromPos, map, IncludeStart)
                                           : FAACMapThread->FindAACNextFrame(FromPos, map, IncludeStart);
        if (found)
            Pos = map.Offset;
        return found;
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.SearchNextPackPositionFromPos call...");
        return false;
    }
}

bool TFramescopeForm::SearchPreviousPackPositionFromPos(int64_t& Pos, int64_t FromPos)
{
    try {
        // FromPos equal to the file size is still accepted here, unlike in the forward search.
        if (FFileName.empty() || !FFileStream || !FAACMapThread || FromPos > FileSize())
            return false;
        TAACMap map{};
        const bool found = Covers(FromPos) ? FAACMapThread->GetAACPrevMapRecord(FromPos, map, false)
                                           : FAACMapThread->FindAACPrevFrame(FromPos, map);
        if (found)
            Pos = map.Offset;
        return found;
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.SearchPreviousPackPositionFromPos call...");
        return false;
    }
}

bool TFramescopeForm::SearchBackPackPositionFromPos(int64_t& Pos, int32_t Count, int64_t FromPos)
{
    try {
        if (FFileName.empty() || !FFileStream || !FAACMapThread || FromPos > FileSize() || Count <= 0)
            return false;
        // Coverage is decided once, for the start position, and kept for every step of the walk.
        const bool covered = Covers(FromPos);
        int64_t position = FromPos;
        // Each step starts from the frame the previous one found; if each call returns the frame
        // before its start, Count 3 from offset 5000 with frames at 1000, 2000, 3000 and 4000 ends
        // at 2000.
        for (int32_t step = 0; step < Count; ++step) {
            TAACMap map{};
            const bool found = covered ? FAACMapThread->GetAACPrevMapRecord(position, map, false)
                                       : FAACMapThread->FindAACPrevFrame(position, map);
            if (!found)
                break; // the first frame of the file: no further step back
            position = map.Offset;
        }
        // The method succeeds even when no step found a frame, and then Pos equals FromPos.
        Pos = position;
        return true;
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.SearchBackPackPositionFromPos call...");
        return false;
    }
}

void TFramescopeForm::SetScrollBar1Position(int64_t Position)
{
    // The last position is kept in scroll units, and the bar's value is capped at its maximum;
    // offset 123456 with a ScrollUnit of 1000 gives 123.
    FScrollLastPosition = Position / ScrollUnit;
    ScrollBar1->setValue(int(std::min<int64_t>(FScrollLastPosition, ScrollBar1->maximum())));
}

void TFramescopeForm::MoveWindowTo(int64_t Position)
{
    RefreshPosition(Position);
    // A resize rebuilds the list from here, so it must follow every move, not only thumb drags.
    FCurrentPosition = Position;
    SetScrollBar1Position(Position);
    ListView1->viewport()->update();
}

void TFramescopeForm::ListView1KeyDown(int Key)
{
    try {
        const int s = ListView1->SelectedRow();
        if (s < 0)
            return;
        // The snapshot gives the cached frame count, the visible rows and the offsets of the first
        // and last cached frames.
        const TAACFrameWindow window = FCache.Window();
        const int count = window.Count;
        const int rows = window.Rows;
        const int64_t first = window.First;
        const int64_t last = window.Last;
        const bool full = window.Full();
        // p0 lies 4 bytes before the first cached frame, so a backward search from it finds the
        // frame before that one; with an empty cache it is 0, and no backward move happens.
        const int64_t p0 = count > 0 ? std::max<int64_t>(0, first - 4) : 0;
        int64_t pos = 0;
        int graphRow = s; // the row the list's own key handling moves the selection to
        switch (Key) {
        case Qt::Key_Up:
            // Up scrolls the window only from the top row.
            if (s == 0 && p0 > 0 && SearchPreviousPackPositionFromPos(pos, p0))
                MoveWindowTo(pos);
            graphRow = s - 1;
            break;
        case Qt::Key_Down: {
            int64_t rowOffset = 0;
            // Down scrolls only from the last row of a full window; it searches forward from 4
            // bytes past the first cached frame, lands on the second frame and so moves the window
            // by one row.
            if (s == FFrameListModel->rowCount() - 1 && full && SelectedRowOffset(rowOffset)
                && SearchNextPackPositionFromPos(pos, true, first + 4)) {
                MoveWindowTo(pos);
                // If the moved window comes back short near the end of the file, its last row is
                // selected.
                if (FFrameListModel->rowCount() < FCache.FRowsCount && FFrameListModel->rowCount() > 0) {
                    ListView1->SelectRow(FFrameListModel->rowCount() - 1);
                    ListView1->setFocus();
                }
            }
            graphRow = s + 1;
            break;
        }
        case Qt::Key_PageUp:
            // PageUp steps back one window's worth of rows from just before the first cached
            // frame.
            if (p0 > 0 && SearchBackPackPositionFromPos(pos, rows, p0))
                MoveWindowTo(pos);
            graphRow = s - rows;
            break;
        case Qt::Key_PageDown:
            // PageDown moves only a full window, to the first frame after the last cached one;
            // otherwise the scroll bar is put back to its last value.
            if (full) {
                if (SearchNextPackPositionFromPos(pos, true, last + 4))
                    MoveWindowTo(pos);
            } else {
                ScrollBar1->setValue(int(FScrollLastPosition));
            }
            ListView1->viewport()->update();
            graphRow = s + rows;
            break;
        case Qt::Key_Home: {
            ScrollBar1->setValue(0);
            TBusyCursor busy;
            if (SearchNextPackPositionFromPos(pos, true, 0))
                MoveWindowTo(pos);
            graphRow = 0;
            break;
        }
        case Qt::Key_End: {
            ScrollBar1->setValue(ScrollBar1->maximum());
            TBusyCursor busy;
            // End steps back a window's worth of rows from 4 bytes before the end, so the last
            // frames fill the list.
            if (SearchBackPackPositionFromPos(pos, rows, std::max<int64_t>(0, FileSize() - 4)))
                MoveWindowTo(pos);
            graphRow = FFrameListModel->rowCount() - 1;
            break;
        }
        default: break;
        }
        // graphRow may fall outside the rows; SelectRowInGraph clamps it.
        SelectRowInGraph(graphRow);
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.ListView1KeyDown call...");
    }
}

// The offset is the cached number the row's text is made from, not the text read back.
bool TFramescopeForm::SelectedRowFrame(TAACFramePosition& Frame) const
{
    const int row = ListView1->SelectedRow();
    return row >= 0 && FCache.Frame(row, Frame);
}

bool TFramescopeForm::SelectedRowOffset(int64_t& Offset) const
{
    TAACFramePosition frame;
    if (!SelectedRowFrame(frame))
        return false;
    Offset = frame.Offset;
    return true;
}

void TFramescopeForm::ShowSelectedRow()
{
    if (ListView1->SelectedRow() < 0)
        return;
    int64_t offset = 0;
    if (SelectedRowOffset(offset)) {
        UpdatePack(offset);
        SelectOffsetInGraph(offset);
    } else {
        TreeView1->clear();
    }
}

void TFramescopeForm::ListView1KeyUp()
{
    try {
        ShowSelectedRow();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.ListView1KeyUp call...");
    }
}

void TFramescopeForm::ListView1MouseDown()
{
    try {
        ShowSelectedRow();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.ListView1MouseDown call...");
    }
}

void TFramescopeForm::MyScrollMouseDown()
{
    try {
        if (!FFileStream)
            return;
        const int64_t position = ScrollBar1->value();
        // d is the bar's move against the last position, in scroll units, with positive values
        // meaning back. 1 and -1 are taken as line steps, 10 and -10 as page steps (LoadFile sets
        // the page step to 10), and any other value as a thumb jump.
        const int64_t d = FScrollLastPosition - position;
        const TAACFrameWindow window = FCache.Window();
        const int count = window.Count;
        const int rows = window.Rows;
        const int64_t first = window.First;
        const int64_t last = window.Last;
        const bool full = window.Full();
        int64_t p = 0;
        if (d == 0) {
            ScrollBar1->setValue(int(FScrollLastPosition));
        } else if (d == 1) {
            p = count > 0 ? first - 4 : 0;
            // Pos and FromPos are the same variable here, so if no earlier frame is found, p stays
            // at first - 4 and is clamped to 0 below.
            SearchPreviousPackPositionFromPos(p, p);
            MoveWindowTo(std::max<int64_t>(0, p));
        } else if (d == -1 || d == -10) {
            if (full) {
                p = (d == -1 ? first : last) + 4;
                SearchNextPackPositionFromPos(p, true, p);
                MoveWindowTo(p);
            } else {
                ScrollBar1->setValue(int(FScrollLastPosition));
            }
        } else if (d == 10) {
            p = count > 0 ? std::max<int64_t>(0, first - 4) : 0;
            SearchBackPackPositionFromPos(p, rows, p);
            MoveWindowTo(p);
        } else {
            // The bar's value is kept first, then SetScrollBar1Position recomputes it from the
            // frame found.
            FScrollLastPosition = position;
            TBusyCursor busy;
            // A jump turns scroll units back into bytes and takes the first frame at or after that
            // offset, or the last one before it near the end; value 42 with a ScrollUnit of 1000
            // searches from byte 42000.
            p = position * ScrollUnit;
            if (!SearchNextPackPositionFromPos(p, true, position * ScrollUnit))
                SearchPreviousPackPositionFromPos(p, position * ScrollUnit);
            RefreshPosition(p);
            FCurrentPosition = p;
            SetScrollBar1Position(p);
        }
        ListView1->viewport()->update();
    } catch (...) {
        LogDebugMessage("Error in TFramescopeForm.MyScrollMouseDown call...");
    }
}

bool TFramescopeForm::SelectByOffsetFunc(int32_t Index)
{
    try {
        // The graph's bars are the map's records, read straight from the map.
        TAACMap item{};
        if (!FAACMapThread || !FAACMapThread->GetMapRecord(Index, item))
            return false;
        // The window is moved so the bar's frame becomes the first row, which is then selected and
        // decoded.
        MoveWindowTo(item.Offset);
        if (FFrameListModel->rowCount() > 0) {
            ListView1->SelectRow(0);
            int64_t offset = 0;
            if (SelectedRowOffset(offset))
                UpdatePack(offset);
            ListView1->viewport()->update();
        }
        if (FHexView) {
            // The hex selection is set again from the map record's own frame length, after
            // UpdatePack set one from the parsed header.
            FHexView->RefreshFileData(item.Offset);
            FHexView->SetSelection(item.Offset, item.FrameLength);
        }
        return true;
    } catch (...) {
        LogDebugMessage("Error in SelectByOffsetFunc call...");
        return false;
    }
}
