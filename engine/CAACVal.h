#pragma once
#include "CDataBuffer.h"
#include "CHeldFrames.h"
#include "scanned_units.h"
#include "MediaTags.h"

#include <cstdint>
#include <vector>

namespace tessaly {

// The frame scanner: splits the bytes handed to it into ADTS frames and counts the bytes between
// them as junk. A decision is taken only when the bytes it depends on are present (or the stream has
// ended), so the frames and junk found do not depend on how the stream was cut into pieces. A trailing
// tag is told by the bytes at the stream's end, so the frames within reach of one are handed out only
// once enough stream follows them or the end is known: bytes inside such a tag that look like frames
// (binary cover art) are tag bytes.
class CAACVal {
public:
    static constexpr int32_t kBufferCapacity = 10 * 1024 * 1024;
    // An ID3v2 tag is held whole until it can be skipped; one claiming more is taken for bytes.
    static constexpr int64_t kMaxTagBytes = 4 * 1024 * 1024;
    // How far a trailing tag may reach back from the end and still make whatever lies inside it tag
    // bytes: frames this close to the last byte appended are held back. A larger tag is recognised
    // only when it follows the last frame.
    static constexpr int64_t kMaxTrailingTagBytes = kMaxTagBytes;

    explicit CAACVal(int32_t capacity = kBufferCapacity, int64_t trailing_tag_reach = kMaxTrailingTagBytes);

    bool Append(const uint8_t* bytes, int32_t count);
    void SetEndOfStream() { end_of_stream_ = true; }
    bool EndOfStream() const { return end_of_stream_; }
    // Forgets the pending bytes, the junk, the held frames and the end of stream.
    void Clear();

    // True when a frame is now held (CurrentFrame, CurrentLength, JunkBeforeCurrent describe it).
    bool GetNextAACFrame();
    void ReleaseAACFrame();
    // At end of stream: the junk before the current frame becomes every byte left after the last frame
    // but the tags that end the stream (APEv2, ID3v1), which join Tags().
    void GetRemainingJunk();
    // The tags found since the last ClearTags, in stream order: those before each frame handed out,
    // and at the end of the stream those after the last one.
    const std::vector<found_tag>& Tags() const { return tags_; }
    void ClearTags() { tags_.clear(); }

    // Bytes not scanned yet (the frames held back not counted).
    int32_t PendingSize() const { return buffer_.PendingSize() - scanned_; }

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

    // The first byte not scanned yet.
    const uint8_t* Front() const { return buffer_.Pending() + scanned_; }
    // Moves the scan past count bytes.
    void Advance(int32_t count);
    // Forgets the bytes before the first frame held (before the scan when none is).
    void Trim();
    void Discard(int32_t count);
    // Scans on until it has taken a frame; false when it must wait for more bytes (or the end).
    bool FindFrame();
    // Takes an ID3v2 tag at the front of the pending bytes once all of it is there.
    front_tag TakeTagAtFront();
    // Whether a tag starts at data; wait when the bytes there cannot tell yet.
    bool TagStartsAt(const uint8_t* data, int32_t available, bool& wait) const;
    int32_t MinimumFrameBytes() const;
    // Looks for a frame at the front of the pending bytes; sets wait when more bytes must come first.
    bool TakeFrameAtFront(bool& wait);
    void Hold(int32_t length, int32_t declared_length);
    bool MayHandOut(const scanned_frame& frame) const;
    void HandOut();
    // At end of stream, once every byte is scanned: the trailing tags, the frames and tags inside them
    // dropped, and the junk left before them.
    void ResolveTrailingTags();

    CDataBuffer buffer_;
    const int64_t trailing_tag_reach_;
    // The buffer holds the frames held back, then the bytes not scanned yet from scanned_ on.
    int32_t scanned_ = 0;
    CHeldFrames held_;
    bool handed_out_ = false;
    int64_t junk_ = 0;
    bool end_of_stream_ = false;
    const uint8_t* current_frame_ = nullptr;
    int32_t current_length_ = 0;
    int32_t current_declared_length_ = 0;
    int64_t junk_before_current_ = 0;
    int64_t tag_bytes_ = 0;
    int64_t tag_bytes_before_current_ = 0;
    // Stream offset of the first byte not scanned, bytes appended, junk since the last frame or tag.
    int64_t consumed_ = 0;
    int64_t appended_ = 0;
    int64_t junk_after_last_unit_ = 0;
    // The end of the last frame handed out.
    int64_t handed_out_end_ = 0;
    // The last bytes appended: where the tags that end the stream are told.
    uint8_t tail_[media_tags::kTrailingTagWindow] = {};
    int32_t tail_length_ = 0;
    bool trailing_known_ = false;
    media_tags::trailing_tags trailing_;
    int64_t end_junk_ = 0;
    std::vector<found_tag> tags_;
};

} // namespace tessaly
