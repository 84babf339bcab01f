/*
 * Keeps incoming bytes in one block between a read and a write position. Append copies new bytes
 * after the write position and only compacts or grows the block when the tail lacks room. Drop
 * just moves the read position forward, so consumed bytes cost nothing until the next compaction.
 */
#include "CDataBuffer.h"

#include <cstring>
#include <limits>
#include <new>

namespace tessaly {

CDataBuffer::CDataBuffer(int32_t capacity, bool fixed)
    : data_(std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(capacity))), capacity_(capacity),
      fixed_(fixed)
{
}

bool CDataBuffer::Append(const uint8_t* bytes, int32_t count)
{
    if (count <= 0)
        return count == 0;
    if (bytes == nullptr)
        return false;
    const int32_t pending = PendingSize();
    // This branch runs only when the tail is too short. If the whole block can hold the pending
    // bytes plus count, the pending bytes slide to the front; otherwise the block grows by exactly
    // count. Example: capacity 10, read 6, write 9, count 4. The tail is 1, free space is 7, so
    // the 3 pending bytes move to 0..3 and the new bytes land at 3..7.
    if (count > capacity_ - write_) {
        if (count > capacity_ - pending) {
            // Refuses to grow when capacity_ + count would overflow int32.
            if (fixed_ || capacity_ > std::numeric_limits<int32_t>::max() - count)
                return false;
            const int32_t grown = capacity_ + count;
            auto block = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(grown)]);
            if (!block)
                return false;
            std::memcpy(block.get(), Pending(), static_cast<size_t>(pending));
            data_ = std::move(block);
            capacity_ = grown;
        } else {
            std::memmove(data_.get(), Pending(), static_cast<size_t>(pending));
        }
        read_ = 0;
        write_ = pending;
    }
    std::memcpy(data_.get() + write_, bytes, static_cast<size_t>(count));
    write_ += count;
    return true;
}

void CDataBuffer::Drop(int32_t count)
{
    if (count <= 0)
        return;
    // Dropping everything resets both positions to 0, so the next append starts at the front
    // without a move.
    read_ = count >= PendingSize() ? write_ : read_ + count;
    if (read_ == write_)
        read_ = write_ = 0;
}

} // namespace tessaly
