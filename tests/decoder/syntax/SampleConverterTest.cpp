/*
 * Tests sample_converter, which turns decoder floats on a 16-bit scale into packed output samples.
 * convert_one gives the integer value for one sample and format, convert packs an array into
 * bytes, and bytes_per_sample reports the packed width. convert_interleaved_s16le builds
 * interleaved 16-bit little-endian output from one pointer per channel. It must match interleaving
 * first and then calling convert with format 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "output/SampleConverter.h"

namespace {

struct Case {
    int format;
    float x;
    int32_t expected;
};

TEST(SampleConverter, RoundingAndClampingOfEachFormat)
{
    // Out-of-range inputs clamp to the format's limits, for example 40000 to 32767 and -1e9 to
    // -32768 at 16 bits. Format 0 is unsigned with zero at 127, and format 1 is signed.
    const Case cases[] = {
        // 16-bit: the float sum stays below the next integer up to 2.5, reaches it from 100.5 on.
        {2, 0.5f, 0},      {2, 1.5f, 1},     {2, 2.5f, 2},       {2, 100.5f, 101},     {2, 4096.5f, 4097},
        {2, -1.5f, -1},    {2, -0.4f, 0},    {2, 32766.6f, 32767}, {2, 40000.0f, 32767}, {2, -32768.7f, -32768},
        {2, -1e9f, -32768},
        // 24-bit: 256 times the 16-bit scale.
        {4, 1.0f, 256},    {4, 0.5f, 128},   {4, -0.001f, 0},   {4, 32768.0f, 8388607}, {4, 32767.99f, 8388606}, {4, -40000.0f, -8388608},
        // 8-bit: biased division toward zero.
        {0, 0.0f, 127},    {0, 1.0f, 128},   {0, 32767.0f, 255}, {0, -32768.0f, 0},   {0, 1e9f, 255},
        {1, 0.0f, 0},      {1, 129.0f, 1},   {1, -129.0f, -1},  {1, 1e9f, 127},      {1, -1e9f, -128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " x " << c.x);
        EXPECT_EQ(sample_converter::convert_one(c.format, c.x), c.expected);
    }
}

TEST(SampleConverter, ByteOrderOfEachFormat)
{
    const float x = 4660.25f;  // 0x1234 at 16 bits, 0x123440 at 24 bits
    struct Packing {
        int format;
        std::vector<uint8_t> bytes;
    };
    // Formats 2 and 3 are 16-bit little- and big-endian, and formats 4 and 5 are 24-bit little-
    // and big-endian.
    const Packing packings[] = {
        {2, {0x34, 0x12}}, {3, {0x12, 0x34}}, {4, {0x40, 0x34, 0x12}}, {5, {0x12, 0x34, 0x40}},
        {6, {0x00, 0xA2, 0x11, 0x3E}},  // 4660.25 / 32768 as a little-endian float
    };
    for (const Packing& p : packings) {
        SCOPED_TRACE(p.format);
        std::vector<uint8_t> out(p.bytes.size());
        sample_converter::convert(p.format, &x, 1, out.data());
        EXPECT_EQ(out, p.bytes);
        // The packed width must equal the byte count checked above.
        EXPECT_EQ(sample_converter::bytes_per_sample(p.format), static_cast<int>(p.bytes.size()));
    }
}

TEST(SampleConverter, FloatKeepsTheDecodersSamplesUnroundedAndUnclamped)
{
    // Float output divides by 32768 with no rounding or clamping, so 49152 becomes 1.5 and -98304
    // becomes -3.0.
    const float in[] = {16384.0f, -32768.0f, 49152.0f, -98304.0f, 0.3f};
    const float expected[] = {0.5f, -1.0f, 1.5f, -3.0f, 0.3f / 32768.0f};
    // Four output bytes per float sample, the same size as the input array.
    uint8_t out[sizeof in];
    sample_converter::convert(sample_converter::kFloat32, in, 5, out);
    for (int i = 0; i < 5; ++i) {
        float v;
        std::memcpy(&v, out + 4 * i, 4);
        EXPECT_EQ(v, expected[i]) << i;
    }
}

TEST(SampleConverter, InterleavedSixteenBitMatchesInterleavingThenConverting)
{
    // A fixed seed makes the random samples repeat from run to run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-40000.0f, 40000.0f);
    const float specials[] = {0.5f, 1.5f, 2.5f, 100.5f, -1.5f, 32766.6f, -32768.7f, 1e9f, -1e9f, 0.0f, -0.0f,
                              std::numeric_limits<float>::quiet_NaN()};
    for (int channels = 1; channels <= 8; ++channels) {
        // Sample counts include zero and counts just below, at and above 8.
        for (int samples : {0, 1, 7, 8, 9, 171, 1024, 2048}) {
            std::vector<std::vector<float>> planes(channels, std::vector<float>(samples));
            std::vector<const float*> positions(channels);
            for (int p = 0; p < channels; ++p) {
                // Every 13th sample takes a special value, including NaN, ±0 and out-of-range
                // values; the choice rotates with the channel.
                for (int s = 0; s < samples; ++s) planes[p][s] = s % 13 == 0 ? specials[(s / 13 + p) % 12] : value(rng);
                // Seven channels leave two positions silent.
                positions[p] = channels == 7 && (p == 5 || p == 6) ? nullptr : planes[p].data();
            }
            std::vector<float> interleaved(static_cast<size_t>(channels) * samples, 0.0f);
            for (int p = 0; p < channels; ++p)
                for (int s = 0; s < samples; ++s)
                    if (positions[p]) interleaved[s * channels + p] = planes[p][s];
            // got is prefilled with 0xAA so any byte the fast path skips shows up as a mismatch.
            std::vector<uint8_t> expected(interleaved.size() * 2), got(interleaved.size() * 2, 0xAA);
            sample_converter::convert(2, interleaved.data(), static_cast<int64_t>(interleaved.size()), expected.data());
            // A null channel pointer must give the same bytes as an interleaved 0.0.
            sample_converter::convert_interleaved_s16le(positions.data(), channels, samples, got.data());
            EXPECT_EQ(got, expected) << channels << " channels, " << samples << " samples";
        }
    }
}

} // namespace
