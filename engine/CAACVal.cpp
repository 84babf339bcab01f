#include "CAACVal.h"

#include "AdtsHeaderReader.h"
#include "LogDebugMessage.h"
#include "adts_frame.h"
#include "frame_search.h"

#include <algorithm>
#include <cstring>

namespace tessaly {

namespace {

// Once the stream has ended, a header cut by its end can never become whole.
frame_search search(const uint8_t* data, int32_t length, int32_t start, bool end_of_stream, int32_t* offset)
{
    const frame_search result = find_valid_aac_frame(data, length, start, offset);
    return result == frame_search::cut && end_of_stream ? frame_search::not_found : result;
}

found_tag make_tag(media_tags::tag_format format, int64_t offset, int64_t size, const uint8_t* bytes)
{
    found_tag tag{format, offset, size, false, 0};
    if (bytes != nullptr)
        tag.has_timestamp = media_tags::transport_stream_timestamp(bytes, size, tag.ticks);
    return tag;
}

} // namespace

CAACVal::CAACVal(int32_t capacity, int64_t trailing_tag_reach)
    : buffer_(capacity, false), trailing_tag_reach_(trailing_tag_reach)
{
}

bool CAACVal::Append(const uint8_t* bytes, int32_t count)
{
    if (!buffer_.Append(bytes, count))
        return false;
    appended_ += count;
    if (count > 0)
        trailing_known_ = false;
    constexpr int32_t window = static_cast<int32_t>(media_tags::kTrailingTagWindow);
    if (count >= window) {
        std::memcpy(tail_, bytes + count - window, window);
        tail_length_ = window;
    } else if (count > 0) {
        const int32_t keep = std::min(tail_length_, window - count);
        std::memmove(tail_, tail_ + tail_length_ - keep, static_cast<size_t>(keep));
        std::memcpy(tail_ + keep, bytes, static_cast<size_t>(count));
        tail_length_ = keep + count;
    }
    return true;
}

void CAACVal::Clear()
{
    buffer_.Clear();
    scanned_ = 0;
    held_.Clear();
    handed_out_ = false;
    junk_ = 0;
    tag_bytes_ = 0;
    tag_bytes_before_current_ = 0;
    consumed_ = 0;
    appended_ = 0;
    junk_after_last_unit_ = 0;
    handed_out_end_ = 0;
    tail_length_ = 0;
    trailing_known_ = false;
    trailing_ = {};
    end_junk_ = 0;
    tags_.clear();
    end_of_stream_ = false;
    current_frame_ = nullptr;
    current_length_ = 0;
    current_declared_length_ = 0;
    junk_before_current_ = 0;
}

int32_t CAACVal::MinimumFrameBytes() const
{
    // Nine bytes hold any header; once the stream has ended, a frame start without a CRC needs only
    // its seven to be judged (it is then a frame cut by the end).
    return end_of_stream_ ? aac::AdtsHeaderSize : aac::AdtsHeaderWithCrcSize;
}

void CAACVal::Advance(int32_t count)
{
    scanned_ += count;
    consumed_ += count;
    if (held_.Empty())
        Trim();
}

void CAACVal::Trim()
{
    const int64_t keep_from = held_.Empty() ? consumed_ : held_.Front().offset;
    const int32_t count = static_cast<int32_t>(keep_from - (consumed_ - scanned_));
    buffer_.Drop(count);
    scanned_ -= count;
}

void CAACVal::Discard(int32_t count)
{
    junk_ += count;
    junk_after_last_unit_ += count;
    Advance(count);
}

bool CAACVal::TagStartsAt(const uint8_t* data, int32_t available, bool& wait) const
{
    int64_t size = 0;
    const media_tags::id3v2_probe probe = media_tags::probe_id3v2(data, available, size);
    wait = !end_of_stream_ && (probe == media_tags::id3v2_probe::incomplete ||
                               (probe == media_tags::id3v2_probe::tag && size <= kMaxTagBytes && size > available));
    return probe == media_tags::id3v2_probe::tag && size <= kMaxTagBytes && size <= available;
}

CAACVal::front_tag CAACVal::TakeTagAtFront()
{
    const uint8_t* data = Front();
    const int32_t pending = PendingSize();
    bool wait = false;
    if (!TagStartsAt(data, pending, wait))
        return wait ? front_tag::wait : front_tag::none;
    int64_t size = 0;
    media_tags::probe_id3v2(data, pending, size);
    held_.AddTag(make_tag(media_tags::tag_format::id3v2, consumed_, size, data));
    tag_bytes_ += size;
    junk_after_last_unit_ = 0;
    Advance(static_cast<int32_t>(size));
    return front_tag::taken;
}

bool CAACVal::GetNextAACFrame()
{
    if (handed_out_) {
        LogDebugMessage("Error in CAACVal::GetNextAACFrame - unexpected -  the previous frame must be released.\n");
        return false;
    }
    junk_before_current_ = 0;
    tag_bytes_before_current_ = 0;
    for (;;) {
        if (!held_.Empty() && MayHandOut(held_.Front())) {
            HandOut();
            return true;
        }
        if (FindFrame())
            continue;
        if (!end_of_stream_)
            return false;
        if (!trailing_known_) {
            ResolveTrailingTags();
            continue;
        }
        held_.TakeTagsBeforeFront(tags_);
        return false;
    }
}

bool CAACVal::FindFrame()
{
    for (;;) {
        const front_tag tag = TakeTagAtFront();
        if (tag == front_tag::taken)
            continue;
        if (tag == front_tag::wait)
            return false;
        const int32_t pending = PendingSize();
        if (pending < 5)
            return false;
        int32_t start = 0;
        const frame_search found = search(Front(), pending, 0, end_of_stream_, &start);
        // A tag may start in the bytes before the frame start (not at the front: that was judged).
        const int32_t before = found == frame_search::not_found ? pending : start;
        const int64_t tag_at = before > 1 ? media_tags::find_id3v2(Front() + 1, before - 1) : -1;
        if (tag_at >= 0) {
            Discard(static_cast<int32_t>(tag_at + 1));
            continue;
        }
        if (found == frame_search::not_found) {
            // The last byte may still begin a start code together with the next piece.
            Discard(pending - 1);
            return false;
        }
        Discard(start);
        if (found == frame_search::cut || PendingSize() < MinimumFrameBytes())
            return false;
        bool stop = false;
        if (TakeFrameAtFront(stop))
            return true;
        if (stop)
            return false;
    }
}

bool CAACVal::TakeFrameAtFront(bool& stop)
{
    stop = true;
    for (;;) {
        const uint8_t* data = Front();
        const int32_t pending = PendingSize();
        Tadts_frame header{};
        parse_adts_frame(data, pending, header);
        const int32_t length = static_cast<int32_t>(header.adts_variable_header.frame_length);
        if (length < adts_min_frame_length(header)) {
            // A frame shorter than its own header could never be released: step over its first byte.
            Discard(1);
            stop = false;
            return false;
        }
        int32_t next = 0;
        if (pending < length + (end_of_stream_ ? 0 : 1)) {
            // Without end of stream: wait for the whole frame and one byte beyond it.
            if (!end_of_stream_)
                return false;
            if (search(data, pending, 1, true, &next) != frame_search::found) {
                // The stream ends inside its last frame: a frame all the same, one that cannot decode.
                Hold(pending, length);
                return true;
            }
            // The stream ends inside the declared frame: its bytes up to the next frame start are junk.
            Discard(next);
            if (PendingSize() < MinimumFrameBytes())
                return false;
            continue;
        }
        const frame_search inner = search(data, pending, 1, end_of_stream_, &next);
        if (inner == frame_search::cut && next < length)
            return false;
        bool junk_up_to_next = inner == frame_search::found && next < length;
        if (junk_up_to_next) {
            // A frame start inside the frame is harmless when another one follows at the declared end.
            int32_t at_end = 0;
            const frame_search end = search(data + length, pending - length, 0, end_of_stream_, &at_end);
            bool wait_for_tag = false;
            const bool tag_at_end = TagStartsAt(data + length, pending - length, wait_for_tag);
            if ((end == frame_search::cut && at_end == 0) || wait_for_tag)
                return false;
            if ((end == frame_search::found && at_end == 0) || tag_at_end || (end_of_stream_ && pending == length))
                junk_up_to_next = false;
        }
        if (junk_up_to_next) {
            Discard(next);
            if (PendingSize() < MinimumFrameBytes())
                return false;
            continue;
        }
        Hold(length, length);
        return true;
    }
}

void CAACVal::Hold(int32_t length, int32_t declared_length)
{
    held_.AddFrame({consumed_, length, declared_length, junk_, tag_bytes_});
    junk_ = 0;
    tag_bytes_ = 0;
    junk_after_last_unit_ = 0;
    Advance(length);
}

bool CAACVal::MayHandOut(const scanned_frame& frame) const
{
    // A trailing tag that could hold the frame starts within the reach before the end.
    return trailing_known_ || frame.offset + trailing_tag_reach_ < appended_;
}

void CAACVal::HandOut()
{
    held_.TakeTagsBeforeFront(tags_);
    const scanned_frame& frame = held_.Front();
    current_frame_ = buffer_.Pending() + (frame.offset - (consumed_ - scanned_));
    current_length_ = frame.length;
    current_declared_length_ = frame.declared_length;
    junk_before_current_ = frame.junk_before;
    tag_bytes_before_current_ = frame.tag_bytes_before;
    handed_out_ = true;
}

void CAACVal::ReleaseAACFrame()
{
    if (!handed_out_) {
        LogDebugMessage("Error in CAACVal::ReleaseAACFrame - unexpected -  no frame to release.\n");
        return;
    }
    handed_out_end_ = held_.Front().end();
    held_.PopFront();
    handed_out_ = false;
    Trim();
}

void CAACVal::ResolveTrailingTags()
{
    // Told after the last frame or tag, as far as the frames inside the tags do not hide them ...
    const int64_t after_last_unit = PendingSize() + junk_after_last_unit_;
    const media_tags::trailing_tags after_units = media_tags::find_trailing_tags(tail_, tail_length_, after_last_unit);
    // ... or told from the end alone, when such tags are within reach and cut no frame or tag.
    media_tags::trailing_tags from_end = media_tags::find_trailing_tags(tail_, tail_length_, appended_);
    if (from_end.total() > trailing_tag_reach_)
        from_end.apev2 = 0;
    if (from_end.total() > trailing_tag_reach_)
        from_end.id3v1 = 0;
    const int64_t start = appended_ - from_end.total();
    if (from_end.total() > after_units.total() && handed_out_end_ <= start && !held_.Straddles(start)) {
        held_.DropFrom(start);
        const int64_t frames_end = held_.LastFrameEnd(handed_out_end_);
        trailing_ = from_end;
        end_junk_ = start - frames_end - held_.TagBytesFrom(frames_end);
    } else {
        trailing_ = after_units;
        end_junk_ = PendingSize() + junk_ - after_units.total();
    }
    trailing_known_ = true;
}

void CAACVal::GetRemainingJunk()
{
    if (!trailing_known_)
        ResolveTrailingTags();
    const int64_t start = appended_ - trailing_.total();
    if (trailing_.apev2 > 0)
        tags_.push_back(make_tag(media_tags::tag_format::apev2, start, trailing_.apev2, nullptr));
    if (trailing_.id3v1 > 0)
        tags_.push_back(make_tag(media_tags::tag_format::id3v1, start + trailing_.apev2, trailing_.id3v1, nullptr));
    junk_before_current_ = end_junk_;
}

} // namespace tessaly
