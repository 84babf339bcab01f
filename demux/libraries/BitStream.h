#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Most-significant-bit-first reader over a byte range; reading past the end yields zeros and
// sets Overrun.
class BitReader {
public:
    BitReader(const uint8_t* data, std::size_t size) : data_(data), bits_(size * 8) {}

    uint32_t Read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t bit = 0;
            if (pos_ < bits_)
                bit = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u;
            else
                overrun_ = true;
            ++pos_;
            value = (value << 1) | bit;
        }
        return value;
    }
    // Aligns to a whole number of bytes counted from the bit position base.
    void AlignToByte(std::size_t base = 0) { pos_ = base + ((pos_ - base + 7) & ~static_cast<std::size_t>(7)); }
    void Skip(std::size_t bits) { pos_ += bits; overrun_ = overrun_ || pos_ > bits_; }
    std::size_t Position() const { return pos_; }
    std::size_t BitsLeft() const { return pos_ < bits_ ? bits_ - pos_ : 0; }
    bool Overrun() const { return overrun_; }

private:
    const uint8_t* data_;
    std::size_t bits_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

// Most-significant-bit-first writer that appends to a byte vector.
class BitWriter {
public:
    void Write(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if ((bits_ & 7) == 0)
                bytes_.push_back(0);
            if ((value >> i) & 1u)
                bytes_.back() |= static_cast<uint8_t>(0x80u >> (bits_ & 7));
            ++bits_;
        }
    }
    void AlignToByte() { bits_ = (bits_ + 7) & ~static_cast<std::size_t>(7); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    std::size_t bits_ = 0;
};
