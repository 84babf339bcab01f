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

// The frames that follow one file offset, as many as the list shows; the list draws its rows from
// here. Written by RefreshPosition and read by the row drawing, both under FAACFramesLock.
struct TAACFrameCache {
    static constexpr int Capacity = 256;

    std::mutex FAACFramesLock;
    std::array<TAACFramePosition, Capacity> FAACFrames{};
    int FAACFramesCount = 0;
    int FRowsCount = 0;
    int FListViewGrayItemsMode = 0; // parity of the shaded row indices
};
