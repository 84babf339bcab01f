#include "CAACVal.h"

#include "LogDebugMessage.h"
#include "adts_frame.h"
#include "frame_search.h"

namespace tessaly {

namespace {

// Once the stream has ended, a header cut by its end can never become whole.
frame_search search(const uint8_t* data, int32_t length, int32_t start, bool end_of_stream, int32_t* offset)
{
    const frame_search result = find_valid_aac_frame(data, length, start, offset);
    return result == frame_search::cut && end_of_stream ? frame_search::not_found : result;
}

} // namespace

CAACVal::CAACVal(int32_t capacity) : buffer_(capacity, false) {}

void CAACVal::Clear()
{
    buffer_.Clear();
    junk_ = 0;
    end_of_stream_ = false;
    held_frame_ = nullptr;
    held_length_ = 0;
    current_frame_ = nullptr;
    current_length_ = 0;
    current_declared_length_ = 0;
    junk_before_current_ = 0;
}

int32_t CAACVal::MinimumFrameBytes() const
{
    // Nine bytes hold any header; once the stream has ended, a frame start without a CRC needs only
    // its seven to be judged (it is then a frame cut by the end).
    return end_of_stream_ ? 7 : 9;
}

void CAACVal::Discard(int32_t count)
{
    junk_ += count;
    buffer_.Drop(count);
}

bool CAACVal::GetNextAACFrame()
{
    if (held_frame_ != nullptr || held_length_ != 0) {
        LogDebugMessage("Error in CAACVal::GetNextAACFrame - unexpected -  the previous frame must be released.\n");
        return false;
    }
    junk_before_current_ = 0;
    for (;;) {
        const int32_t pending = buffer_.PendingSize();
        if (pending < 5)
            return false;
        int32_t start = 0;
        const frame_search found = search(buffer_.Pending(), pending, 0, end_of_stream_, &start);
        if (found == frame_search::not_found) {
            // The last byte may still begin a start code together with the next piece.
            Discard(pending - 1);
            return false;
        }
        Discard(start);
        if (found == frame_search::cut || buffer_.PendingSize() < MinimumFrameBytes())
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
        const uint8_t* data = buffer_.Pending();
        const int32_t pending = buffer_.PendingSize();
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
                Hold(data, pending, length);
                return true;
            }
            // The stream ends inside the declared frame: its bytes up to the next frame start are junk.
            Discard(next);
            if (buffer_.PendingSize() < MinimumFrameBytes())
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
            if (end == frame_search::cut && at_end == 0)
                return false;
            if ((end == frame_search::found && at_end == 0) || (end_of_stream_ && pending == length))
                junk_up_to_next = false;
        }
        if (junk_up_to_next) {
            Discard(next);
            if (buffer_.PendingSize() < MinimumFrameBytes())
                return false;
            continue;
        }
        Hold(data, length, length);
        return true;
    }
}

void CAACVal::Hold(const uint8_t* frame, int32_t length, int32_t declared_length)
{
    current_frame_ = held_frame_ = frame;
    current_length_ = held_length_ = length;
    current_declared_length_ = declared_length;
    junk_before_current_ = junk_;
    junk_ = 0;
}

void CAACVal::ReleaseAACFrame()
{
    if (held_frame_ == nullptr || held_length_ == 0) {
        LogDebugMessage("Error in CAACVal::ReleaseAACFrame - unexpected -  no frame to release.\n");
        return;
    }
    buffer_.Drop(held_length_);
    held_frame_ = nullptr;
    held_length_ = 0;
}

void CAACVal::GetRemainingJunk()
{
    junk_before_current_ = buffer_.PendingSize() + junk_;
}

} // namespace tessaly
