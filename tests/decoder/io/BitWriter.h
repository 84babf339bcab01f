/*
 * Builds bit strings and ADTS frames for the parser tests. BitWriter packs values most significant
 * bit first into a growing byte vector, and adts_frame uses it to lay out a 56-bit ADTS header
 * followed by zero bytes.
 */
#pragma once
#include <cstdint>
#include <vector>

// Builds bit strings for the parser tests, most significant bit first.
class BitWriter {
public:
    BitWriter& put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            // A new zero byte is opened at each byte boundary, so the last byte fills from its top
            // bit, and bytes_ never lags behind count_.
            if (count_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if ((value >> i) & 1) {
                bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
            }
            ++count_;
        }
        return *this;
    }
    BitWriter& align()
    {
        while (count_ % 8 != 0) {
            put(0, 1);
        }
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int count_ = 0;
};

// An ADTS frame of frame_length bytes (header and zero payload).
inline std::vector<uint8_t> adts_frame(int frame_length, int profile = 1, int sfi = 3, int channels = 2,
                                       int protection_absent = 1, int id = 0)
{
    BitWriter w;
    // The 12+1+2+1+2+4+1 bits here and the 3+4+13+11+2 on the next line make the 56-bit header,
    // exactly 7 bytes. frame_length is written as given, even when it is below 7.
    w.put(0xFFF, 12).put(id, 1).put(0, 2).put(protection_absent, 1).put(profile, 2).put(sfi, 4).put(0, 1);
    w.put(channels, 3).put(0, 4).put(frame_length, 13).put(0x7FF, 11).put(0, 2);
    std::vector<uint8_t> frame = w.bytes();
    frame.resize(frame_length > 7 ? frame_length : 7, 0);
    return frame;
}
