#pragma once
#include <cstdint>

#include "AACMapTypes.h"

// The items the frame graph plots, read on demand in small batches, so the graph keeps nothing
// per frame however long the stream is.
class TFrameListSource {
public:
    virtual ~TFrameListSource() = default;

    // Items there now; the count only grows.
    virtual int64_t Count() const = 0;
    // True once no more items will come.
    virtual bool Complete() const = 0;
    // Copies up to Count items from Index on into Items; returns how many.
    virtual int64_t Read(int64_t Index, int64_t Count, TFrameListItem* Items) const = 0;
};
