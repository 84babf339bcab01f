#pragma once
#include "CDataBuffer.h"
#include "tags/media_tags.h"

#include <cstdint>
#include <vector>

namespace tessaly {

// A tag the scanner recognised; its bytes are no junk.
struct found_tag {
    media_tags::tag_format format;
    int64_t offset; // of its first byte in the stream
    int64_t size;
    bool has_timestamp;
    uint64_t ticks; // the HLS transport stream timestamp, 90 kHz
};

// The frame scanner: splits the bytes handed to it into ADTS frames and counts the bytes between
// them as junk. A decision is taken only when the bytes it depends on are present (or the stream has
// ended), so the frames and junk found do not depend on how the stream was cut into pieces.
class CAACVal {
public:
    static constexpr int32_t kBufferCapacity = 10 * 1024 * 1024;
    // An ID3v2 tag is held whole until it can be skipped; one claiming more is taken for bytes.
    static constexpr int64_t kMaxTagBytes = 4 * 1024 * 1024;

    explicit CAACVal(int32_t capacity = kBufferCapacity);

    bool Append(const uint8_t* bytes, int32_t count);
    void SetEndOfStream() { end_of_stream_ = true; }
    bool EndOfStream() const { return end_of_stream_; }
    // Forgets the pending bytes, the junk, the held frame and the end of stream.
    void Clear();

    // True when a frame is now held (CurrentFrame, CurrentLength, JunkBeforeCurrent describe it).
    bool GetNextAACFrame();
    void ReleaseAACFrame();
    // At end of stream: the junk before the current frame becomes every byte left after the last frame
    // but the tags that end the stream (APEv2, ID3v1), which join Tags().
    void GetRemainingJunk();
    // The tags found since the last ClearTags, in stream order.
    const std::vector<found_tag>& Tags() const { return tags_; }
    void ClearTags() { tags_.clear(); }

    int32_t PendingSize() const { return buffer_.PendingSize(); }

    const uint8_t* CurrentFrame() const { return current_frame_; }
    int32_t CurrentLength() const { return current_length_; }
    // The frame_length of the current frame's header; above CurrentLength when the stream ended
    // inside the frame.
    int32_t CurrentDeclaredLength() const { return current_declared_length_; }
    int64_t JunkBeforeCurrent() const { return junk_before_current_; }
    // Bytes of tags between the previous frame and the current one.
    int64_t TagBytesBeforeCurrent() const { return tag_bytes_before_current_; }

private:
    enum class front_tag { none, taken, wait };

    void Discard(int32_t count);
    // Takes an ID3v2 tag at the front of the pending bytes once all of it is there.
    front_tag TakeTagAtFront();
    // Whether a tag starts at data; wait when the bytes there cannot tell yet.
    bool TagStartsAt(const uint8_t* data, int32_t available, bool& wait) const;
    void AddTag(media_tags::tag_format format, int64_t offset, int64_t size, const uint8_t* bytes);
    int32_t MinimumFrameBytes() const;
    // Looks for a frame at the front of the pending bytes; sets wait when more bytes must come first.
    bool TakeFrameAtFront(bool& wait);
    void Hold(const uint8_t* frame, int32_t length, int32_t declared_length);

    CDataBuffer buffer_;
    int64_t junk_ = 0;
    bool end_of_stream_ = false;
    const uint8_t* held_frame_ = nullptr;
    int32_t held_length_ = 0;
    const uint8_t* current_frame_ = nullptr;
    int32_t current_length_ = 0;
    int32_t current_declared_length_ = 0;
    int64_t junk_before_current_ = 0;
    int64_t tag_bytes_ = 0;
    int64_t tag_bytes_before_current_ = 0;
    // Stream offset of the first pending byte, bytes appended, junk since the last frame or tag.
    int64_t consumed_ = 0;
    int64_t appended_ = 0;
    int64_t junk_after_last_unit_ = 0;
    // The last bytes appended: where the tags that end the stream are told.
    uint8_t tail_[media_tags::kTrailingTagWindow] = {};
    int32_t tail_length_ = 0;
    std::vector<found_tag> tags_;
};

} // namespace tessaly
