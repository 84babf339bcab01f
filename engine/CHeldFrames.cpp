/*
 * Holds the scanner's held-back frames and ID3v2 tags in two queues kept in stream order. The
 * queries walk both queues to tell whether a stream position falls inside a held unit, cut
 * everything from a position on, or sum the tag sizes.
 */
#include "CHeldFrames.h"

namespace tessaly {

void CHeldFrames::TakeTagsBeforeFront(std::vector<found_tag>& out)
{
    // A tag at the same offset as the front frame stays; only tags strictly before it are moved.
    while (!tags_.empty() && (frames_.empty() || tags_.front().offset < frames_.front().offset)) {
        out.push_back(tags_.front());
        tags_.pop_front();
    }
}

bool CHeldFrames::Straddles(int64_t at) const
{
    for (const scanned_frame& frame : frames_)
        if (frame.offset < at && frame.end() > at)
            return true;
    for (const found_tag& tag : tags_)
        if (tag.offset < at && tag.offset + tag.size > at)
            return true;
    return false;
}

void CHeldFrames::DropFrom(int64_t at)
{
    // Popping from the back is correct only because both queues are filled in ascending offset
    // order.
    while (!frames_.empty() && frames_.back().offset >= at)
        frames_.pop_back();
    while (!tags_.empty() && tags_.back().offset >= at)
        tags_.pop_back();
}

int64_t CHeldFrames::LastFrameEnd(int64_t fallback) const
{
    return frames_.empty() ? fallback : frames_.back().end();
}

int64_t CHeldFrames::TagBytesFrom(int64_t offset) const
{
    int64_t bytes = 0;
    for (const found_tag& tag : tags_)
        if (tag.offset >= offset)
            bytes += tag.size;
    return bytes;
}

void CHeldFrames::Clear()
{
    frames_.clear();
    tags_.clear();
}

} // namespace tessaly
