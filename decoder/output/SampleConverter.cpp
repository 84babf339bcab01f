/*
 * Turns float samples on a 16-bit scale into packed PCM bytes. Scalar helpers round and clamp one
 * sample per format, and convert loops them over a block. convert_interleaved_s16le also
 * interleaves per-position arrays: it takes eight-lane vector paths for mono, stereo and three to
 * eight channels, then finishes the remainder with the scalar helpers. Both paths apply the same
 * float operations.
 */
#include "output/SampleConverter.h"

#include "dsp/SimdClones.h"
#include "dsp/SimdVector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace sample_converter {
namespace {

// trunc() into an int without overflow; NaN counts as 0.
int32_t truncate(float x)
{
    // Only NaN fails x == x. Floats at or above 2147483520.0f, the largest float below 2^31,
    // saturate, so the final cast never sees an out-of-range value.
    if (!(x == x)) return 0;
    if (x >= 2147483520.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// The rounding constant of 16- and 24-bit output is a 32-bit float, and so is the sum.
constexpr float kHalf = 0.499999f;

// Shifts to an unsigned scale, adds 128 with the sign of x and divides by 256, truncating toward
// zero: 0 gives 32640 / 256 = 127, 1000 gives 132, and 32767 gives 256, which is clamped to 255.
int32_t to_u8(float x)
{
    // The sum saturates before the bias is added, so the 64-bit value cannot overflow.
    const int64_t v = (static_cast<int64_t>(truncate(x + 32768.0f)) + (x > 0 ? 128 : -128)) / 256;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
}

// -1000 gives -1128 / 256 = -4, and 32767 gives 128, which is clamped to 127.
int32_t to_s8(float x)
{
    const int64_t v = (static_cast<int64_t>(truncate(x)) + (x > 0 ? 128 : -128)) / 256;
    return static_cast<int32_t>(std::clamp<int64_t>(v, -128, 127));
}

// Clamping the float to the integer bounds first gives the same value as truncating first, and
// leaves a loop the compiler can vectorise. NaN becomes 0.
inline int32_t rounded_clamped(float scaled, float x, float low, float high)
{
    // The bias takes the sign of the unscaled x and sits just under one half: 2.5 gives 2.999999,
    // truncated to 2, but 1000.5 gives a sum that rounds to the float 1001.0 and yields 1001.
    float sum = scaled + (x > 0 ? kHalf : -kHalf);
    sum = sum == sum ? sum : 0.0f;
    sum = sum < low ? low : sum;
    sum = sum > high ? high : sum;
    return static_cast<int32_t>(sum);
}

int32_t to_s16(float x)
{
    return rounded_clamped(x, x, -32768.0f, 32767.0f);
}

int32_t to_s24(float x)
{
    // Scaled by 256: 1.0 becomes 256.499999, truncated to 256, and 40000 gives 10240000, which is
    // clamped to 8388607.
    return rounded_clamped(256.0f * x, x, -8388608.0f, 8388607.0f);
}

typedef int16_t s16x8 __attribute__((vector_size(16)));
typedef int16_t s16x8_unaligned __attribute__((vector_size(16), aligned(1), may_alias));
using meliora::simd::f8;
using meliora::simd::i8;

// to_s16 on eight samples: the same float operations, so the same values.
[[gnu::always_inline]] inline void to_s16(const float* in, i8& out)
{
    f8 x;
    meliora::simd::load(x, in);
    const f8 half = f8{} + kHalf;
    f8 sum = x + (x > 0 ? half : -half);
    sum = sum == sum ? sum : f8{};
    sum = sum < -32768.0f ? f8{} - 32768.0f : sum;
    sum = sum > 32767.0f ? f8{} + 32767.0f : sum;
    out = __builtin_convertvector(sum, i8);
}

[[gnu::always_inline]] inline void store_s16(uint8_t* out, const i8& v)
{
    *reinterpret_cast<s16x8_unaligned*>(out) = __builtin_convertvector(v, s16x8);
}

void store_s16le(uint8_t* out, int32_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
}

// Three to eight channels: eight samples of every position side by side, transposed so that
// each vector holds one sample frame.
template <int Channels>
[[gnu::always_inline]] inline int interleave_frames(const float* const* positions, int samples, uint8_t* out)
{
    int s = 0;
    for (; s + 8 <= samples; s += 8) {
        f8 rows[8] = {};
        for (int p = 0; p < Channels; ++p) {
            i8 v{};
            if (positions[p]) to_s16(positions[p] + s, v);
            // Null positions, and rows at or beyond Channels, stay zero. After the transposition
            // the latter become lanes that the copy below leaves out.
            rows[p] = (f8)v;  // the bits, for the transposition
        }
        meliora::simd::transpose(rows);
        for (int j = 0; j < 8; ++j) {
            const s16x8 frame = __builtin_convertvector((i8)rows[j], s16x8);
            // Only the first Channels lanes, 2 * Channels bytes, belong to frame s + j.
            std::memcpy(out + 2 * Channels * (s + j), &frame, 2 * Channels);
        }
    }
    // Returns the samples done, a multiple of eight; for 13 samples it returns 8 and the caller
    // converts the last 5 one at a time.
    return s;
}

} // namespace

MELIORA_SIMD_CLONES void convert_interleaved_s16le(const float* const* positions, int channel_count, int samples,
                                                   uint8_t* out)
{
    int s = 0;
    if (channel_count == 2 && positions[0] && positions[1]) {
        for (; s + 8 <= samples; s += 8) {
            i8 left, right;
            to_s16(positions[0] + s, left);
            to_s16(positions[1] + s, right);
            // Each store packs four stereo frames of 4 bytes: lanes 0-3 of left and right
            // alternate in the first 16 bytes, lanes 4-7 in the next.
            store_s16(out + 4 * s, MELIORA_SHUFFLE(left, right, 0, 8, 1, 9, 2, 10, 3, 11));
            store_s16(out + 4 * s + 16, MELIORA_SHUFFLE(left, right, 4, 12, 5, 13, 6, 14, 7, 15));
        }
    } else if (channel_count == 1 && positions[0]) {
        for (; s + 8 <= samples; s += 8) {
            i8 v;
            to_s16(positions[0] + s, v);
            store_s16(out + 2 * s, v);
        }
    } else {
        switch (channel_count) {
        case 3: s = interleave_frames<3>(positions, samples, out); break;
        case 4: s = interleave_frames<4>(positions, samples, out); break;
        case 5: s = interleave_frames<5>(positions, samples, out); break;
        case 6: s = interleave_frames<6>(positions, samples, out); break;
        case 7: s = interleave_frames<7>(positions, samples, out); break;
        case 8: s = interleave_frames<8>(positions, samples, out); break;
        // Counts outside 3 to 8, and mono or stereo with a null position, leave s at 0, so every
        // sample goes through the scalar loop.
        default: break;
        }
    }
    // Finishes what the vector paths left, writing 0 for a null position.
    for (; s < samples; ++s)
        for (int p = 0; p < channel_count; ++p)
            store_s16le(out + 2 * (s * channel_count + p), positions[p] ? to_s16(positions[p][s]) : 0);
}

int bytes_per_sample(int format)
{
    static constexpr int kBytes[kFormats] = {1, 1, 2, 2, 3, 3, 4};
    return format >= 0 && format < kFormats ? kBytes[format] : 0;
}

int32_t convert_one(int format, float x)
{
    switch (format) {
    case 0: return to_u8(x);
    case 1: return to_s8(x);
    case 2:
    case 3: return to_s16(x);
    case 4:
    case 5: return to_s24(x);
    default: return 0;
    }
}

MELIORA_SIMD_CLONES void convert(int format, const float* in, int64_t count, uint8_t* out)
{
    switch (format) {
    case 0:
        for (int64_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(to_u8(in[i]));
        break;
    case 1:
        for (int64_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(to_s8(in[i]));
        break;
    case 2:
        if constexpr (std::endian::native == std::endian::little) {
            // Whole 16-bit stores let the compiler vectorise the loop.
            for (int64_t i = 0; i < count; ++i) {
                const int16_t v = static_cast<int16_t>(to_s16(in[i]));
                std::memcpy(out + 2 * i, &v, 2);
            }
            break;
        }
        for (int64_t i = 0; i < count; ++i) {
            const uint16_t v = static_cast<uint16_t>(to_s16(in[i]));
            out[2 * i] = static_cast<uint8_t>(v);
            out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    case 3:
        for (int64_t i = 0; i < count; ++i) {
            const uint16_t v = static_cast<uint16_t>(to_s16(in[i]));
            out[2 * i] = static_cast<uint8_t>(v >> 8);
            out[2 * i + 1] = static_cast<uint8_t>(v);
        }
        break;
    case 4:
        for (int64_t i = 0; i < count; ++i) {
            // The cast keeps two's complement, so the low three bytes hold the 24-bit value; -1 is
            // written as FF FF FF.
            const uint32_t v = static_cast<uint32_t>(to_s24(in[i]));
            out[3 * i] = static_cast<uint8_t>(v);
            out[3 * i + 1] = static_cast<uint8_t>(v >> 8);
            out[3 * i + 2] = static_cast<uint8_t>(v >> 16);
        }
        break;
    case 5:
        for (int64_t i = 0; i < count; ++i) {
            const uint32_t v = static_cast<uint32_t>(to_s24(in[i]));
            out[3 * i] = static_cast<uint8_t>(v >> 16);
            out[3 * i + 1] = static_cast<uint8_t>(v >> 8);
            out[3 * i + 2] = static_cast<uint8_t>(v);
        }
        break;
    case kFloat32:
        for (int64_t i = 0; i < count; ++i) {
            // Divides by 32768, so 32768 becomes 1.0, and writes the float's bits with the least
            // significant byte first.
            const uint32_t v = std::bit_cast<uint32_t>(in[i] * (1.0f / 32768.0f));
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out + 4 * i, &v, 4);
            } else {
                for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
            }
        }
        break;
    default:
        break;
    }
}

} // namespace sample_converter
