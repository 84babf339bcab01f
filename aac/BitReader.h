#pragma once
#include <cstddef>
#include <cstdint>

namespace aac {

// Most-significant-bit-first reader over a bit range. Reading past the end yields the bits that are
// there followed by zeros, stops at the end and sets Overrun, so a cut payload can be told from a
// whole one afterwards. Reads gather at most five bytes at once: the configuration readers, the
// LATM rewriter and the SBR/PS parsers all run on it.
class BitReader {
public:
    struct Bits {
        std::size_t Count;
    };

    BitReader(const uint8_t* data, std::size_t bytes) : data_(data), bits_(bytes * 8) {}
    BitReader(const uint8_t* data, Bits total, std::size_t startBit = 0) : data_(data), bits_(total.Count), pos_(startBit) {}

    // count from 0 to 32.
    uint32_t Read(int count)
    {
        if (count <= 0)
            return 0;
        if (std::size_t(count) <= BitsLeft()) {
            const uint32_t value = Peek(count);
            pos_ += std::size_t(count);
            return value;
        }
        const int have = int(BitsLeft());
        const uint64_t value = have > 0 ? Peek(have) : 0;
        pos_ = bits_;
        overrun_ = true;
        return uint32_t(value << (count - have));
    }

    void Skip(std::size_t bits)
    {
        if (bits > BitsLeft()) {
            pos_ = bits_;
            overrun_ = true;
            return;
        }
        pos_ += bits;
    }

    // Aligns to a whole number of bytes counted from the bit position base.
    void AlignToByte(std::size_t base = 0)
    {
        const std::size_t aligned = base + ((pos_ - base + 7) & ~std::size_t{7});
        pos_ = aligned < bits_ ? aligned : bits_;
    }

    std::size_t Position() const { return pos_; }
    std::size_t BitsLeft() const { return pos_ < bits_ ? bits_ - pos_ : 0; }
    bool Overrun() const { return overrun_; }

private:
    // count bits from the position, all of them present.
    uint32_t Peek(int count) const
    {
        const std::size_t first = pos_ >> 3;
        const std::size_t last = (pos_ + std::size_t(count) - 1) >> 3;
        uint64_t word = 0;
        for (std::size_t i = first; i <= last; ++i)
            word = (word << 8) | data_[i];
        const std::size_t drop = (last + 1) * 8 - (pos_ + std::size_t(count));
        return uint32_t((word >> drop) & ((uint64_t{1} << count) - 1));
    }

    const uint8_t* data_;
    std::size_t bits_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

} // namespace aac
