#pragma once
#include "CDataBuffer.h"

#include <cstdint>

namespace tessaly {

// The frame scanner: splits the bytes handed to it into ADTS frames and counts the bytes between
// them as junk. A decision is taken only when the bytes it depends on are present (or the stream has
// ended), so the frames and junk found do not depend on how the stream was cut into pieces.
class CAACVal {
public:
    static constexpr int32_t kBufferCapacity = 10 * 1024 * 1024;

    explicit CAACVal(int32_t capacity = kBufferCapacity);

    bool Append(const uint8_t* bytes, int32_t count) { return buffer_.Append(bytes, count); }
    void SetEndOfStream() { end_of_stream_ = true; }
    bool EndOfStream() const { return end_of_stream_; }
    // Forgets the pending bytes, the junk, the held frame and the end of stream.
    void Clear();

    // True when a frame is now held (CurrentFrame, CurrentLength, JunkBeforeCurrent describe it).
    bool GetNextAACFrame();
    void ReleaseAACFrame();
    // At end of stream: the junk before the current frame becomes every byte left after the last frame.
    void GetRemainingJunk();

    int32_t PendingSize() const { return buffer_.PendingSize(); }

    const uint8_t* CurrentFrame() const { return current_frame_; }
    int32_t CurrentLength() const { return current_length_; }
    // The frame_length of the current frame's header; above CurrentLength when the stream ended
    // inside the frame.
    int32_t CurrentDeclaredLength() const { return current_declared_length_; }
    int64_t JunkBeforeCurrent() const { return junk_before_current_; }

private:
    void Discard(int32_t count);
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
};

} // namespace tessaly
