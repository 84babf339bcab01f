/*
 * Checks the downmix coefficient tables and output position maps of channel_mixer.
 * downmix_coefficients writes one row per output channel, each row holding one coefficient per
 * input channel, so the second stereo row starts at index `channels`. Every row is its raw weights
 * divided by their sum. output_position maps a decoded channel index to its place in the output,
 * or to -1 when that channel has none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "output/ChannelMixer.h"

namespace {

using channel_mixer::downmix_coefficients;
using channel_mixer::output_position;

TEST(ChannelMixer, FiveOneToStereoScalesEachRowByItsSum)
{
    std::vector<float> coef(12);
    downmix_coefficients(6, 2, coef.data());
    // The raw left row sums to 0.7071 + 1 + 0.5 + 0.3535534 = 2.5606534, and the right row has the
    // same sum.
    const float scale = 1.0f / 2.5606534f;
    const float left[6] = {0.7071f * scale, scale, 0, 0.5f * scale, 0, 0.3535534f * scale};
    const float right[6] = {0.7071f * scale, 0, scale, 0, 0.5f * scale, 0.3535534f * scale};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(coef[k], left[k], 1e-6f) << k;
        EXPECT_NEAR(coef[6 + k], right[k], 1e-6f) << k;
    }
    // Cross-checks the scaled centre weight against the rounded factor 1 / 2.5606534 ≈ 0.3905, so
    // a looser tolerance is used.
    EXPECT_NEAR(coef[0], 0.3905f * 0.7071f, 1e-4f);
}

TEST(ChannelMixer, MonoRows)
{
    struct Case {
        int channels;
        std::vector<float> row;  // before scaling
    };
    const Case cases[] = {
        {2, {1, 1}},
        {3, {0.7071f, 1, 1}},
        {4, {0.7071f, 1, 1, 0.5f}},
        {5, {0.7071f, 1, 1, 0.5f, 0.5f}},
        {6, {0.7071f, 1, 1, 0.5f, 0.5f, 0.3535534f}},
        {7, {0.7071f, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f}},
        {8, {0.7071f, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.3535534f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        std::vector<float> coef(c.channels);
        downmix_coefficients(c.channels, 1, coef.data());
        float sum = 0;
        for (float v : c.row) sum += v;
        // For two channels the raw row {1, 1} sums to 2, so each coefficient is 0.5.
        for (int k = 0; k < c.channels; ++k) EXPECT_NEAR(coef[k], c.row[k] / sum, 1e-6f) << k;
    }
}

TEST(ChannelMixer, StereoRowsOfSevenAndEightChannels)
{
    std::vector<float> coef(16);
    downmix_coefficients(8, 2, coef.data());
    // The raw left row of eight channels sums to 3.0606534; the right row is divided by the same
    // sum.
    const float raw_left[8] = {0.7071f, 1, 0, 0.5f, 0, 0.5f, 0, 0.3535534f};
    float sum = 0;
    for (float v : raw_left) sum += v;
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(coef[k], raw_left[k] / sum, 1e-6f) << k;
    EXPECT_NEAR(coef[8 + 6], 0.5f / sum, 1e-6f);

    std::vector<float> seven(14);
    downmix_coefficients(7, 2, seven.data());
    // With seven channels, index 5 feeds only the left row and index 6 only the right row.
    EXPECT_GT(seven[5], 0.0f);
    EXPECT_EQ(seven[6], 0.0f);
    EXPECT_GT(seven[7 + 6], 0.0f);
}

TEST(ChannelMixer, OutputPositionsPutFrontChannelsFirst)
{
    // Row d lists the positions for d + 1 channels; for seven channels, indexes 5 and 6 have no
    // output position.
    const std::vector<std::vector<int>> maps = {
        {0}, {0, 1}, {2, 0, 1}, {2, 0, 1, 3}, {2, 0, 1, 3, 4}, {2, 0, 1, 4, 5, 3}, {2, 0, 1, 3, 4, -1, -1},
        {2, 0, 1, 6, 7, 4, 5, 3},
    };
    for (size_t d = 0; d < maps.size(); ++d)
        for (size_t i = 0; i < maps[d].size(); ++i)
            EXPECT_EQ(output_position(static_cast<int>(d + 1), static_cast<int>(i)), maps[d][i]) << d + 1 << " " << i;
    // An index past the channel count also maps to -1.
    EXPECT_EQ(output_position(4, 5), -1);
}

} // namespace
