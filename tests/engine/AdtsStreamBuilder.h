/*
 * Builds synthetic ADTS frames for the engine's tests: MakeFrame packs a FrameSpec's fields into
 * the 7-byte header and fills the rest with 0x11, MakeStream repeats one frame, and Append and
 * Concat join byte vectors into longer streams.
 */
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Synthetic ADTS frames for the engine's tests: a header with the chosen fields and a payload without
// any 0xFF byte, so no start code appears where a test does not put one.
struct FrameSpec {
    // The whole frame's length, header included.
    int32_t length = 100;
    uint32_t sampling_frequency_index = 4;
    uint32_t channel_configuration = 2;
    uint32_t profile = 1;
    uint32_t id = 0;
    uint32_t protection_absent = 1;
    uint32_t original_copy = 0;
    uint32_t home = 0;
};

using Bytes = std::vector<uint8_t>;

inline Bytes MakeFrame(const FrameSpec& spec)
{
    const uint32_t length = static_cast<uint32_t>(spec.length);
    // At least 9 bytes are allocated so every header byte can be written; the resize below then
    // cuts the frame to length, leaving a partial header when length is under 7.
    Bytes frame(std::max<std::size_t>(length, 9), 0x11);
    frame[0] = 0xFF;
    // Fields are not masked, so each value must fit its ADTS bit width or it spills into its
    // neighbours.
    frame[1] = static_cast<uint8_t>(0xF0 | (spec.id << 3) | spec.protection_absent);
    frame[2] = static_cast<uint8_t>((spec.profile << 6) | (spec.sampling_frequency_index << 2) |
                                    (spec.channel_configuration >> 2));
    frame[3] = static_cast<uint8_t>(((spec.channel_configuration & 3) << 6) | (spec.original_copy << 5) |
                                    (spec.home << 4) | ((length >> 11) & 3));
    frame[4] = static_cast<uint8_t>(length >> 3);
    // Length 100 gives frame[4] = 12 and frame[5] = 0x9F; the low five bits, with 0xFC in
    // frame[6], set buffer fullness to all ones and the raw-block count field to zero.
    frame[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1F);
    frame[6] = 0xFC;
    frame.resize(length);
    return frame;
}

inline void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        Append(all, p);
    return all;
}

inline Bytes MakeStream(int count, const FrameSpec& spec = {})
{
    Bytes stream;
    for (int i = 0; i < count; ++i)
        Append(stream, MakeFrame(spec));
    return stream;
}
