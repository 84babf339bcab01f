#pragma once
// Damaged ADTS streams made at test time: frames split by their headers, bits flipped, CRC
// protection added with the crc_check computed over the protected regions, synthetic channel pair
// frames whose element layout is known, and the SBR payload of a frame located for damage.
#include "BlockBuilder.h"
#include "tables/BandTables.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace damage {

using Bytes = std::vector<uint8_t>;

inline uint32_t Bits(const Bytes& b, int64_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++at)
        v = (v << 1) | ((b[static_cast<size_t>(at >> 3)] >> (7 - (at & 7))) & 1u);
    return v;
}

inline void Flip(Bytes& b, int64_t at)
{
    b[static_cast<size_t>(at >> 3)] ^= static_cast<uint8_t>(0x80 >> (at & 7));
}

inline void SetBit(Bytes& b, int64_t at)
{
    b[static_cast<size_t>(at >> 3)] |= static_cast<uint8_t>(0x80 >> (at & 7));
}

inline int32_t FrameLength(const uint8_t* h)
{
    return ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
}

inline int HeaderBytes(const Bytes& frame)
{
    return (frame[1] & 1) ? 7 : 9;
}

inline std::vector<Bytes> SplitFrames(const Bytes& stream)
{
    std::vector<Bytes> frames;
    for (size_t at = 0; at + 7 <= stream.size();) {
        const size_t length = static_cast<size_t>(FrameLength(&stream[at]));
        if (length < 7 || at + length > stream.size())
            break;
        frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return frames;
}

inline Bytes Join(const std::vector<Bytes>& frames)
{
    Bytes all;
    for (const Bytes& f : frames)
        all.insert(all.end(), f.begin(), f.end());
    return all;
}

inline std::vector<int64_t> Offsets(const std::vector<Bytes>& frames)
{
    std::vector<int64_t> offsets;
    int64_t at = 0;
    for (const Bytes& f : frames) {
        offsets.push_back(at);
        at += static_cast<int64_t>(f.size());
    }
    return offsets;
}

inline void SetFrameLength(Bytes& frame, uint32_t length)
{
    frame[3] = static_cast<uint8_t>((frame[3] & 0xFC) | ((length >> 11) & 3));
    frame[4] = static_cast<uint8_t>(length >> 3);
    frame[5] = static_cast<uint8_t>(((length & 7) << 5) | (frame[5] & 0x1F));
}

// A region of the raw data block that the crc_check covers: length bits from start, the bits at or
// beyond end (the element's end) counting as zeros.
struct CrcRegion {
    int64_t start, length, end;
};

// CRC-16 with the generator 0x8005, MSB first, starting at 0xFFFF.
class Crc16 {
public:
    void Bit(uint32_t bit)
    {
        const uint32_t top = ((crc_ >> 15) & 1u) ^ bit;
        crc_ = static_cast<uint16_t>(crc_ << 1);
        if (top)
            crc_ ^= 0x8005;
    }
    uint16_t Value() const { return crc_; }

private:
    uint16_t crc_ = 0xFFFF;
};

// The frame with protection_absent 0 and a crc_check over the header's 56 bits and the regions.
inline Bytes Protect(const Bytes& frame, const std::vector<CrcRegion>& regions)
{
    Bytes header(frame.begin(), frame.begin() + 7);
    const Bytes raw(frame.begin() + 7, frame.end());
    header[1] &= 0xFE;
    SetFrameLength(header, static_cast<uint32_t>(frame.size() + 2));
    Crc16 crc;
    for (int64_t i = 0; i < 56; ++i)
        crc.Bit(Bits(header, i, 1));
    for (const CrcRegion& r : regions)
        for (int64_t i = r.start; i < r.start + r.length; ++i)
            crc.Bit(i < r.end ? Bits(raw, i, 1) : 0u);
    Bytes out = header;
    out.push_back(static_cast<uint8_t>(crc.Value() >> 8));
    out.push_back(static_cast<uint8_t>(crc.Value()));
    out.insert(out.end(), raw.begin(), raw.end());
    return out;
}

inline Bytes AdtsHeader(uint32_t length, uint32_t sampling_index, uint32_t channels)
{
    return {0xFF,
            0xF1,
            static_cast<uint8_t>((1u << 6) | (sampling_index << 2) | (channels >> 2)),
            static_cast<uint8_t>(((channels & 3) << 6) | ((length >> 11) & 3)),
            static_cast<uint8_t>(length >> 3),
            static_cast<uint8_t>(((length & 7) << 5) | 0x1F),
            0xFC};
}

// An ADTS frame at 44.1 kHz with one channel pair of common window and random codebook 1 spectra
// over max_sfb bands, CRC-protected over its first 192 bits and the first 128 bits of its second
// individual_channel_stream. busy is the share of non-zero quadruples in each channel.
struct PairFrame {
    Bytes frame;
    int64_t second_ics;  // bit of the raw data block where the second channel starts
    int64_t element_end; // bit where the channel pair element ends
};

inline PairFrame MakeProtectedPairFrame(std::mt19937& random, int max_sfb, double busy_first, double busy_second)
{
    constexpr int kSamplingIndex = 4;
    const uint16_t* offsets = meliora::swb_offsets(kSamplingIndex, false);
    auto channel = [&](BlockBuilder& b, double busy) {
        b.put(100, 8);                                 // global_gain
        b.put(1, 4);                                   // one section of codebook 1
        for (int left = max_sfb; ; left -= 31) {
            b.put(static_cast<uint32_t>(std::min(left, 31)), 5);
            if (left < 31)
                break;
        }
        for (int sfb = 0; sfb < max_sfb; ++sfb)
            b.scalefactor(0);
        b.put(0, 3);                                   // no pulse, TNS or gain control data
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        std::uniform_int_distribution<int> index(0, 80);
        for (int k = 0; k < offsets[max_sfb]; k += 4)
            b.spectrum(1, chance(random) < busy ? index(random) : 40);
    };
    BlockBuilder b;
    b.put(1, 3).put(0, 4).put(1, 1);                   // CPE, tag, common_window
    b.put(0, 1).put(0, 2).put(0, 1).put(static_cast<uint32_t>(max_sfb), 6).put(0, 1);
    b.put(0, 2);                                       // ms_mask_present
    channel(b, busy_first);
    const int64_t second = b.bits();
    channel(b, busy_second);
    const int64_t end = b.bits();
    b.end();
    const Bytes& raw = b.bytes();
    Bytes frame = AdtsHeader(static_cast<uint32_t>(7 + raw.size()), kSamplingIndex, 2);
    frame.insert(frame.end(), raw.begin(), raw.end());
    return {Protect(frame, {{3, 192, end}, {second, 128, end}}), second, end};
}

// The SBR fill element closing a frame's raw data block: the bit (from the frame's start) of its
// extension_type and its byte count.
struct SbrPayload {
    int64_t extension_bit;
    int count;
};

inline std::optional<SbrPayload> FindSbrPayload(const Bytes& frame)
{
    const int64_t first = 8 * HeaderBytes(frame);
    const int64_t total = 8 * static_cast<int64_t>(frame.size());
    for (int64_t p = first; p + 11 <= total; ++p) {
        if (Bits(frame, p, 3) != 6)
            continue;
        int count = static_cast<int>(Bits(frame, p + 3, 4));
        int64_t payload = p + 7;
        if (count == 15) {
            if (payload + 8 > total)
                continue;
            count += static_cast<int>(Bits(frame, payload, 8)) - 1;
            payload += 8;
        }
        const int64_t after = payload + 8 * static_cast<int64_t>(count);
        if (count == 0 || after + 3 > total || after + 3 + 8 <= total)
            continue;
        const uint32_t extension = Bits(frame, payload, 4);
        if ((extension == 13 || extension == 14) && Bits(frame, after, 3) == 7 &&
            Bits(frame, after + 3, static_cast<int>(total - after - 3)) == 0)
            return SbrPayload{payload, count};
    }
    return std::nullopt;
}

} // namespace damage
