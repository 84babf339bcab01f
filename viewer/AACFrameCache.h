#pragma once
#include <array>
#include <cstdint>
#include <mutex>

#include "AACUtils.h"

// One frame shown in the list.
struct TAACFramePosition {
    int64_t Offset = 0;
    int32_t Size = 0;
    Tadts_frame Frame{};
};

// What the navigation needs of the shown frames, read in one go under the lock.
struct TAACFrameWindow {
    int Count = 0;
    int Rows = 0;
    int64_t First = 0; // offset of the first shown frame
    int64_t Last = 0;  // offset of the last shown frame
    bool Full() const { return Count > 0 && Count == Rows; }
};

// The frames that follow one file offset, as many as the list shows; the list draws its rows from
// here. Written by RefreshPosition and read by the row drawing, both under FAACFramesLock.
struct TAACFrameCache {
    static constexpr int Capacity = 256;

    mutable std::mutex FAACFramesLock;
    std::array<TAACFramePosition, Capacity> FAACFrames{};
    int FAACFramesCount = 0;
    int FRowsCount = 0;
    int FListViewGrayItemsMode = 0; // parity of the shaded row indices

    // The frame shown in Row; false for a row that shows no frame.
    bool Frame(int Row, TAACFramePosition& Out) const
    {
        std::lock_guard<std::mutex> lock(FAACFramesLock);
        if (Row < 0 || Row >= FRowsCount || Row >= FAACFramesCount || Row >= Capacity)
            return false;
        Out = FAACFrames[std::size_t(Row)];
        return true;
    }

    TAACFrameWindow Window()
    {
        std::lock_guard<std::mutex> lock(FAACFramesLock);
        TAACFrameWindow w;
        w.Count = FAACFramesCount;
        w.Rows = FRowsCount;
        if (w.Count > 0) {
            w.First = FAACFrames[0].Offset;
            w.Last = FAACFrames[std::size_t(w.Count - 1)].Offset;
        }
        return w;
    }
};
