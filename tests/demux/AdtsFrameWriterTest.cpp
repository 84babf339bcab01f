// AudioSpecificConfig parsing and the ADTS frames built from it.
#include "AdtsFrameWriter.h"
#include "AudioConfig.h"

#include <gtest/gtest.h>

namespace {

// Fields of a 7-byte ADTS header, in header order.
struct HeaderFields {
    uint32_t sync, id, layer, protectionAbsent, profile, sfi, channels, length, fullness, blocks;
};

HeaderFields Decode(const std::vector<uint8_t>& f)
{
    return {static_cast<uint32_t>(f[0] << 4 | f[1] >> 4),
            (f[1] >> 3) & 1u,
            (f[1] >> 1) & 3u,
            f[1] & 1u,
            static_cast<uint32_t>(f[2] >> 6),
            (f[2] >> 2) & 15u,
            static_cast<uint32_t>((f[2] & 1) << 2 | f[3] >> 6),
            static_cast<uint32_t>((f[3] & 3) << 11 | f[4] << 3 | f[5] >> 5),
            static_cast<uint32_t>((f[5] & 31) << 6 | f[6] >> 2),
            f[6] & 3u};
}

} // namespace

TEST(AudioSpecificConfig, CoreConfigurationForAdts)
{
    struct Case {
        std::vector<uint8_t> asc;
        uint32_t objectType, sfi, channels;
        bool adts;
    };
    // Explicit SBR and PS configurations report the LC core's object type and index. A rate with
    // no table index gives index 15 and is not ADTS compatible, and neither is object type 39.
    const Case cases[] = {
        {{0x12, 0x10}, 2, 4, 2, true},                     // LC 44.1 kHz stereo
        {{0x11, 0x88}, 2, 3, 1, true},                     // LC 48 kHz mono
        {{0x0A, 0x10}, 1, 4, 2, true},                     // Main
        {{0x2B, 0x09, 0x88, 0x00}, 2, 6, 1, true},         // explicit SBR: 24 kHz core, 48 kHz out
        {{0xEB, 0x09, 0x88, 0x00}, 2, 6, 1, true},         // explicit PS (object type 29) over LC
        {{0x17, 0x80, 0x5D, 0xC0, 0x10}, 2, 3, 2, true},   // explicit 48000 Hz maps to index 3
        {{0x17, 0x80, 0x5D, 0xC1, 0x10}, 2, 15, 2, false}, // 48002 Hz has no index
        {{0xF8, 0xE6, 0x40}, 39, 3, 2, false},       // ELD (escaped object type)
        {{0x1E, 0x10}, 3, 12, 2, true},                    // SSR at 7350 Hz
    };
    for (const auto& c : cases) {
        const auto config = ParseAudioSpecificConfig(c.asc.data(), c.asc.size());
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(config->ObjectType, c.objectType);
        EXPECT_EQ(config->SamplingFrequencyIndex, c.sfi);
        EXPECT_EQ(config->ChannelConfiguration, c.channels);
        EXPECT_EQ(IsAdtsCompatible(*config), c.adts);
    }
    // One byte is too short to hold a configuration, and null input with zero length also fails.
    const uint8_t shortConfig[] = {0x12};
    EXPECT_FALSE(ParseAudioSpecificConfig(shortConfig, 1).has_value());
    EXPECT_FALSE(ParseAudioSpecificConfig(nullptr, 0).has_value());
}

TEST(AdtsFrameWriter, HeaderFieldsAndFrameLength)
{
    AudioSpecificConfig config;
    config.ObjectType = 2;
    config.SamplingFrequencyIndex = 11;
    config.ChannelConfiguration = 7;
    AdtsFrameWriter writer(config);
    // 8184 payload bytes plus the 7-byte header give 8191, the largest 13-bit frame length.
    const std::vector<uint8_t> unit(8184 - 7 + 7, 0xAB); // the largest unit that fits: 8184 bytes
    std::vector<uint8_t> out;
    ASSERT_TRUE(writer.Append(unit.data(), unit.size(), out));
    const HeaderFields h = Decode(out);
    EXPECT_EQ(h.sync, 0xFFFu);
    EXPECT_EQ(h.id, 0u);
    EXPECT_EQ(h.layer, 0u);
    EXPECT_EQ(h.protectionAbsent, 1u);
    // The profile field holds object type - 1 = 1.
    EXPECT_EQ(h.profile, 1u);
    EXPECT_EQ(h.sfi, 11u);
    EXPECT_EQ(h.channels, 7u);
    EXPECT_EQ(h.length, 8191u);
    // Fullness 0x7FF and a raw block count of 0, meaning one raw data block per frame.
    EXPECT_EQ(h.fullness, 0x7FFu);
    EXPECT_EQ(h.blocks, 0u);
    EXPECT_EQ(out.size(), 8191u);
    // One more byte would need a length of 8192, which does not fit in 13 bits, so Append refuses
    // it.
    EXPECT_FALSE(writer.Append(unit.data(), unit.size() + 1, out)) << "beyond the 13-bit frame length";
}

TEST(AdtsFrameWriter, ProgramConfigElementOnlyInTheFirstFrame)
{
    // LC 48 kHz, channel configuration 0, PCE: 1 front SCE, 1 front CPE, 1 back CPE, 1 LFE, no comment.
    const uint8_t asc[] = {0x11, 0x80, 0x04, 0xC8, 0x44, 0x00, 0x20, 0x00, 0xC4, 0x0D, 0x4C, 0x61, 0x76,
                           0x63, 0x35, 0x39, 0x2E, 0x33, 0x37, 0x2E, 0x31, 0x30, 0x30};
    const auto config = ParseAudioSpecificConfig(asc, sizeof asc);
    ASSERT_TRUE(config.has_value());
    ASSERT_TRUE(IsAdtsCompatible(*config));
    const auto& pce = config->ProgramConfigElement;
    ASSERT_FALSE(pce.empty());
    // The top three bits of the first PCE byte hold element id 5.
    EXPECT_EQ(pce[0] >> 5, 5) << "element id of a program config element";
    EXPECT_EQ(pce.back(), '0') << "the comment is copied whole";

    AdtsFrameWriter writer(*config);
    const uint8_t unit[] = {1, 2, 3};
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(writer.Append(unit, sizeof unit, first));
    ASSERT_TRUE(writer.Append(unit, sizeof unit, second));
    // The first frame holds the header, the whole PCE and the unit, and its length field counts
    // all three.
    EXPECT_EQ(first.size(), 7 + pce.size() + 3);
    EXPECT_EQ(Decode(first).length, first.size());
    // Later frames hold only the 7-byte header and the 3-byte unit.
    EXPECT_EQ(second.size(), 10u);
    // The header keeps channel configuration 0, so the channel layout comes only from the PCE in
    // the first frame.
    EXPECT_EQ(Decode(second).channels, 0u);
}
