#pragma once
#include "scanned_units.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace tessaly {

// The frames the scanner took but has not handed out yet, with the ID3v2 tags among and after them,
// in stream order. Until the stream's end is known, any of them may still turn out to lie inside a
// trailing tag.
class CHeldFrames {
public:
    void AddFrame(const scanned_frame& frame) { frames_.push_back(frame); }
    void AddTag(const found_tag& tag) { tags_.push_back(tag); }

    bool Empty() const { return frames_.empty(); }
    const scanned_frame& Front() const { return frames_.front(); }
    void PopFront() { frames_.pop_front(); }
    // Moves the tags before the first frame (all of them when no frame is held) to out.
    void TakeTagsBeforeFront(std::vector<found_tag>& out);

    // Whether a frame or tag begins before at and ends after it.
    bool Straddles(int64_t at) const;
    // Forgets the frames and tags from at on.
    void DropFrom(int64_t at);
    // The end of the last frame held, or fallback when none is.
    int64_t LastFrameEnd(int64_t fallback) const;
    // Bytes of the tags held from offset on.
    int64_t TagBytesFrom(int64_t offset) const;

    void Clear();

private:
    std::deque<scanned_frame> frames_;
    std::deque<found_tag> tags_;
};

} // namespace tessaly
