/*
 * Drives COutputManager, which turns planar float channels into interleaved PCM in a target buffer
 * set before each call. A frame that does not fit is staged, and flush hands the rest out one
 * buffer at a time. Settings choose the sample format and channel limit; the limit maps or folds
 * channels. Silent frames are written as converted silence. A decoder fixture renders real frames
 * to check the start skip and the output limit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BlockBuilder.h"
#include "input/CBitstreamReader.h"
#include "input/DecodingState.h"
#include "output/COutputManager.h"
#include "syntax/CAACDecoder.h"

namespace {

// Consecutive values let each output sample show which input position it came from.
std::vector<float> Ramp(int n, float start)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = start + static_cast<float>(i);
    return v;
}

int16_t Sample16(const std::vector<uint8_t>& pcm, size_t index)
{
    // Rebuilds a little-endian 16-bit sample from two bytes.
    return static_cast<int16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8));
}

// Each call delivers at most what the caller's buffer holds, so nothing is written past its end.
TEST(OutputManager, StagedFrameIsDeliveredAcrossCalls)
{
    // Default settings give 16-bit stereo here: 1024 samples × 2 channels × 2 bytes = 4096 bytes.
    COutputManager output(OutputSettings{});
    const std::vector<float> left = Ramp(1024, 0), right = Ramp(1024, 5000);
    const float* channels[] = {left.data(), right.data()};
    std::vector<uint8_t> buffer(1000);
    std::vector<uint8_t> all;

    RenderedFrameInfo info;
    output.set_target(buffer.data(), 1000);
    // write succeeds even though the target holds only 1000 of the 4096 bytes; the rest stays
    // staged.
    ASSERT_EQ(output.write(channels, 1024, 2, info, false), 0);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samples, 1024);
    std::vector<int32_t> delivered = {output.bytes_written()};
    all.insert(all.end(), buffer.begin(), buffer.begin() + output.bytes_written());
    while (output.has_staged()) {
        output.set_target(buffer.data(), 1000);
        ASSERT_EQ(output.flush(), 0);
        delivered.push_back(output.bytes_written());
        all.insert(all.end(), buffer.begin(), buffer.begin() + output.bytes_written());
    }
    // 4096 bytes split as 4 × 1000 + 96.
    EXPECT_EQ(delivered, (std::vector<int32_t>{1000, 1000, 1000, 1000, 96}));
    output.set_target(buffer.data(), 1000);
    // flush with nothing staged returns 1 instead of 0.
    EXPECT_EQ(output.flush(), 1);
    ASSERT_EQ(all.size(), 4096u);
    EXPECT_EQ(Sample16(all, 0), 0);
    EXPECT_EQ(Sample16(all, 1), 5000);
    // Samples interleave as L, R, so index 2047 is the right channel's sample 1023: 5000 + 1023 =
    // 6023.
    EXPECT_EQ(Sample16(all, 2047), 6023);
}

TEST(OutputManager, ChannelMapAndDownmix)
{
    std::vector<std::vector<float>> source;
    // Channel c holds 1000 × (c + 1), so each output value shows which source channel it came
    // from.
    for (int c = 0; c < 6; ++c) source.push_back(std::vector<float>(4, 1000.0f * (c + 1)));  // C L R Ls Rs LFE
    const float* channels[6];
    for (int c = 0; c < 6; ++c) channels[c] = source[c].data();
    std::vector<uint8_t> buffer(4096);
    RenderedFrameInfo info;

    OutputSettings four;
    four.max_channels = 4;
    COutputManager map(four);
    map.set_target(buffer.data(), 4096);
    ASSERT_EQ(map.write(channels, 4, 6, info, false), 0);
    EXPECT_EQ(info.channels, 4);
    // Four output channels carry the source values unscaled, in the order L, R, C, Ls.
    EXPECT_EQ((std::vector<int>{Sample16(buffer, 0), Sample16(buffer, 1), Sample16(buffer, 2), Sample16(buffer, 3)}),
              (std::vector<int>{2000, 3000, 1000, 4000}));

    OutputSettings mono;
    mono.max_channels = 1;
    COutputManager fold(mono);
    fold.set_target(buffer.data(), 4096);
    ASSERT_EQ(fold.write(channels + 1, 4, 2, info, false), 0);  // L and R
    // Folding L = 2000 and R = 3000 to mono weights each by 0.5, giving 2500.
    EXPECT_EQ(Sample16(buffer, 0), 2500);
}

TEST(OutputManager, SilentFrameIsConvertedSilence)
{
    OutputSettings settings;
    // Format 0 is unsigned 8-bit, where silence converts to 127.
    settings.sample_format = 0;
    COutputManager output(settings);
    std::vector<uint8_t> buffer(8 * 1024, 0xEE);
    output.set_target(buffer.data(), static_cast<int32_t>(buffer.size()));
    RenderedFrameInfo info;
    FrameConfiguration config;
    // Channel configuration 7 gives 8 channels: 8 × 1024 samples × 1 byte each.
    config.channel_configuration = 7;
    ASSERT_EQ(output.render_silent_frame(config, info), 0);
    EXPECT_EQ(info.channels, 8);
    EXPECT_EQ(info.output_bytes, 8 * 1024);
    EXPECT_EQ(output.bytes_written(), 8 * 1024);
    for (uint8_t v : buffer) ASSERT_EQ(v, 127);
    // Silent frames are not counted as rendered frames.
    EXPECT_EQ(output.frames_rendered(), 0);
}

// Renders frames of an all-zero mono block to watch the start skip and the output limit.
class RenderTest : public ::testing::Test {
protected:
    // The block is a single channel element with tag 0 and an empty ics, followed by the end of
    // the block.
    RenderTest() : decoder(&state)
    {
        state.stream_format = STREAM_FORMAT_ADTS;
        state.frame = FrameConfig{2, 4, 44100, 1, false};
        block.put(0, 3).put(0, 4).empty_ics().end();
    }
    // Bytes delivered by each of frames renders.
    std::vector<int32_t> Render(const OutputSettings& settings, int frames)
    {
        COutputManager output(settings);
        std::vector<uint8_t> buffer(1 << 16);
        std::vector<int32_t> bytes;
        for (int i = 0; i < frames; ++i) {
            // A fresh reader is needed for each frame because the same block bytes are decoded
            // every time.
            CBitstreamReader reader(block.bytes().data(), static_cast<int64_t>(block.bytes().size()));
            EXPECT_EQ(decoder.decode_block(reader), 0);
            output.set_target(buffer.data(), static_cast<int32_t>(buffer.size()));
            RenderedFrameInfo info;
            EXPECT_EQ(output.render_frame(decoder, FrameConfiguration{2, 4, 1}, info), 0);
            // A full mono 16-bit frame is 1024 × 2 = 2048 bytes.
            bytes.push_back(output.bytes_written());
        }
        return bytes;
    }
    DecodingState state;
    CAACDecoder decoder;
    BlockBuilder block;
};

TEST_F(RenderTest, StartSkipAndOutputLimit)
{
    // Skip and limit settings are in ticks, at 27000000 / 44100 ≈ 612.24 ticks per sample.
    constexpr double kTicksPerSample = 27000000.0 / 44100.0;
    struct Case {
        const char* name;
        int32_t skip_ticks;
        int64_t limit_ticks;
        int32_t delay_mode;
        std::vector<int32_t> bytes;
    };
    // -1 selects the default: it drops the whole first frame, or 1024 - 448 = 576 samples in delay
    // mode 1. A 100-sample skip leaves 924 samples in the first frame. A 1500-sample limit allows
    // 1024 samples, then 476, then none.
    const Case cases[] = {
        {"default skip", -1, -1, -1, {0, 2048, 2048}},
        {"default skip of delay mode 1", -1, -1, 1, {0, 2 * 448, 2048}},
        {"no skip", 0, -1, -1, {2048, 2048, 2048}},
        {"100 samples", static_cast<int32_t>(100 * kTicksPerSample), -1, -1, {2 * 924, 2048, 2048}},
        {"limit of 1500 samples", 0, static_cast<int64_t>(1500 * kTicksPerSample), -1, {2048, 2 * 476, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputSettings settings;
        settings.start_skip_ticks = c.skip_ticks;
        settings.output_limit_ticks = c.limit_ticks;
        settings.delay_mode = c.delay_mode;
        EXPECT_EQ(Render(settings, 3), c.bytes);
    }
}

} // namespace
