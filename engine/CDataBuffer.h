#pragma once
#include <cstdint>
#include <memory>

namespace tessaly {

// A block of bytes holding the pending bytes between a read and a write position. Dropping bytes
// only moves the read position; the pending bytes move to the front when an append needs the room.
class CDataBuffer {
public:
    CDataBuffer(int32_t capacity, bool fixed);

    // False when the bytes do not fit and the block may not (or cannot) grow; nothing is stored then.
    bool Append(const uint8_t* bytes, int32_t count);
    // Consumes the first count pending bytes (at most all of them).
    void Drop(int32_t count);
    void Clear() { read_ = write_ = 0; }

    const uint8_t* Pending() const { return data_.get() + read_; }
    int32_t PendingSize() const { return write_ - read_; }
    int32_t Capacity() const { return capacity_; }
    int32_t FreeSpace() const { return capacity_ - PendingSize(); }

private:
    std::unique_ptr<uint8_t[]> data_;
    int32_t capacity_;
    bool fixed_;
    int32_t read_ = 0;
    int32_t write_ = 0;
};

} // namespace tessaly
