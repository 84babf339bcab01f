#pragma once
#include <cstdint>
#include <memory>

// Byte FIFO over one contiguous block: bytes are appended at the tail and taken from the head.
class TBuffer {
public:
    TBuffer(int32_t Size, int32_t Increment);

    // Appends the bytes, growing the block by at least FIncrement when they do not fit behind the tail.
    void AddData(const uint8_t* pData, int32_t DataSize);
    void SetSize(int32_t NewSize);
    void SetFirst(int32_t Value);
    void Compact();
    void Empty() { FFirst = FLast = 0; }

    const uint8_t* Head() const { return FBuf.get() + FFirst; }
    uint8_t* Tail() { return FBuf.get() + FLast; }
    int32_t Len() const { return FLast - FFirst; }
    int32_t Left() const { return FSize - FLast; }
    int32_t Size() const { return FSize; }
    int32_t First() const { return FFirst; }

private:
    std::unique_ptr<uint8_t[]> FBuf;
    int32_t FSize = 0;
    int32_t FFirst = 0;
    int32_t FLast = 0;
    int32_t FIncrement = 0;
};
