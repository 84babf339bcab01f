/*
 * Packs values bit by bit, most significant first, starting a new zero byte whenever a write
 * begins on a byte boundary.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Most-significant-bit-first writer that appends to a byte vector.
class BitWriter {
public:
    void Write(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            // Write(5, 3) on an empty writer pushes one byte and sets it to 0xA0.
            if ((bits_ & 7) == 0)
                bytes_.push_back(0);
            if ((value >> i) & 1u)
                bytes_.back() |= static_cast<uint8_t>(0x80u >> (bits_ & 7));
            ++bits_;
        }
    }
    // Only advances the count; the next Write starts a fresh byte, so no padding byte is added
    // until something follows.
    void AlignToByte() { bits_ = (bits_ + 7) & ~static_cast<std::size_t>(7); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    std::size_t bits_ = 0;
};
