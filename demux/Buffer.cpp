/*
 * Keeps the FIFO's bytes between FFirst and FLast in one heap block. Appends that do not fit
 * reallocate the block and move the live bytes to the front, and reads advance FFirst until
 * Compact() moves the rest back to the start.
 */
#include "Buffer.h"

#include <algorithm>
#include <cstring>

TBuffer::TBuffer(int32_t Size, int32_t Increment) : FIncrement(std::max<int32_t>(Increment, 0))
{
    if (Size > 0) {
        FBuf = std::make_unique_for_overwrite<uint8_t[]>(static_cast<std::size_t>(Size));
        FSize = Size;
    }
}

void TBuffer::AddData(const uint8_t* pData, int32_t DataSize)
{
    if (DataSize <= 0)
        return;
    if (static_cast<int64_t>(FLast) + DataSize > FSize)
        SetSize(FLast + std::max(FIncrement, DataSize));
    std::memcpy(Tail(), pData, static_cast<std::size_t>(DataSize));
    FLast += DataSize;
}

void TBuffer::SetSize(int32_t NewSize)
{
    const int32_t len = Len();
    // Never smaller than the live bytes, which move to offset 0.
    auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<std::size_t>(std::max(NewSize, len)));
    if (len > 0)
        std::memcpy(block.get(), Head(), static_cast<std::size_t>(len));
    FBuf = std::move(block);
    FSize = std::max(NewSize, len);
    FFirst = 0;
    FLast = len;
}

void TBuffer::SetFirst(int32_t Value)
{
    // Consuming everything resets both ends to 0, so the whole block is free again.
    if (Value < FLast)
        FFirst = Value;
    else
        Empty();
}

void TBuffer::Compact()
{
    if (FFirst > 0) {
        const int32_t len = Len();
        std::memmove(FBuf.get(), Head(), static_cast<std::size_t>(len));
        FFirst = 0;
        FLast = len;
    }
}
