// LOAS/LATM re-framed as ADTS, from LOAS frames built bit by bit.
#include "BitWriter.h"
#include "LatmToAdts.h"

#include <gtest/gtest.h>

namespace {

// Fields of a StreamMuxConfig as LoasFrame writes them; the defaults of objectType, sfi and
// channels match the defaults of Adts() below.
struct MuxConfig {
    uint32_t version = 0;
    uint32_t numSubFrames = 0;
    // Written as zero bits after the 16-bit configuration and counted in the length stated for
    // version 1, so the converter has to skip them by that length.
    uint32_t ascFillBits = 0; // version 1: bits after the configuration within its stated length
    uint32_t objectType = 2, sfi = 4, channels = 2;
};

// LatmGetValue form: a 2-bit count of extra bytes (1 means two bytes in all), then the value in 16
// bits.
void WriteLatmValue(BitWriter& w, uint32_t value)
{
    w.Write(1, 2); // two bytes
    w.Write(value, 16);
}

// One AudioSyncStream frame carrying payload, with a StreamMuxConfig when config is given.
std::vector<uint8_t> LoasFrame(const std::vector<uint8_t>& payload, const MuxConfig* config)
{
    BitWriter w;
    // A frame without a configuration writes 1 here and reuses the last configuration seen.
    w.Write(config ? 0 : 1, 1); // useSameStreamMux
    if (config) {
        w.Write(config->version, 1);
        if (config->version == 1) {
            w.Write(0, 1);        // audioMuxVersionA
            WriteLatmValue(w, 0); // taraBufferFullness
        }
        w.Write(1, 1);                    // allStreamsSameTimeFraming
        w.Write(config->numSubFrames, 6);
        w.Write(0, 4);                    // numProgram - 1
        w.Write(0, 3);                    // numLayer - 1
        if (config->version == 1)
            WriteLatmValue(w, 16 + config->ascFillBits);
        w.Write(config->objectType, 5);   // AudioSpecificConfig: 16 bits with GASpecificConfig
        w.Write(config->sfi, 4);
        w.Write(config->channels, 4);
        w.Write(0, 3);
        w.Write(0, config->ascFillBits);
        w.Write(0, 3);    // frameLengthType
        w.Write(0xFF, 8); // latmBufferFullness
        w.Write(0, 1);    // otherDataPresent
        w.Write(0, 1);    // crcCheckPresent
    }
    // PayloadLengthInfo: one 255 byte for each whole 255 bytes, then the remainder; 600 gives 255,
    // 255, 90, and 255 gives 255, 0.
    std::size_t left = payload.size();
    for (; left >= 255; left -= 255)
        w.Write(255, 8);
    w.Write(static_cast<uint32_t>(left), 8);
    for (uint8_t b : payload)
        w.Write(b, 8);
    const auto& element = w.Bytes();
    // The LOAS header is the 11-bit sync word followed by the 13-bit length of the element, whose
    // top five bits go into the second byte.
    std::vector<uint8_t> frame = {0x56, static_cast<uint8_t>(0xE0 | element.size() >> 8),
                                  static_cast<uint8_t>(element.size() & 0xFF)};
    frame.insert(frame.end(), element.begin(), element.end());
    return frame;
}

// Each seed gives a different byte sequence, so a payload placed in the wrong frame changes the
// output.
std::vector<uint8_t> Payload(std::size_t size, uint8_t seed)
{
    std::vector<uint8_t> p(size);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(seed + i * 13);
    return p;
}

// The expected output: the payload behind an ADTS header for object type 2 and the given sampling
// index and channels.
std::vector<uint8_t> Adts(const std::vector<uint8_t>& payload, uint32_t sfi = 4, uint32_t channels = 2)
{
    AudioSpecificConfig config;
    config.ObjectType = 2;
    config.SamplingFrequencyIndex = sfi;
    config.ChannelConfiguration = channels;
    AdtsFrameWriter writer(config);
    std::vector<uint8_t> out;
    writer.Append(payload.data(), payload.size(), out);
    return out;
}

void Add(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

} // namespace

TEST(LatmToAdts, FramesAfterTheFirstConfigurationBecomeAdts)
{
    // Version 0 and version 1, the second with no subframes beyond one and five fill bits.
    const MuxConfig v0, v1 {1, 0, 5};
    for (const MuxConfig* config : {&v0, &v1}) {
        const auto a = Payload(300, 1), b = Payload(20, 2), c = Payload(600, 3), early = Payload(50, 4);
        std::vector<uint8_t> loas, expected;
        // The early frame comes before any configuration and is dropped; the junk is skipped, and
        // b reuses a's configuration.
        Add(loas, LoasFrame(early, nullptr)); // before any configuration: cannot be described
        Add(loas, LoasFrame(a, config));
        Add(loas, {0x12, 0x56, 0x00});        // junk, one byte of it like a sync word
        Add(loas, LoasFrame(b, nullptr));
        Add(loas, LoasFrame(c, config));
        Add(expected, Adts(a));
        Add(expected, Adts(b));
        Add(expected, Adts(c));

        // Whole, and in pieces that split frames anywhere.
        for (std::size_t piece : {loas.size(), std::size_t {1}, std::size_t {7}, std::size_t {256}}) {
            // A new converter for each piece size, so no state carries over from one run to the
            // next.
            LatmToAdts converter;
            std::vector<uint8_t> out;
            for (std::size_t pos = 0; pos < loas.size(); pos += piece)
                ASSERT_TRUE(converter.Append(loas.data() + pos, std::min(piece, loas.size() - pos), out));
            EXPECT_EQ(out, expected) << "version " << config->version << ", pieces of " << piece;
        }
    }
}

TEST(LatmToAdts, ConfigurationChangeChangesTheHeader)
{
    MuxConfig stereo44, mono48;
    mono48.sfi = 3;
    mono48.channels = 1;
    const auto a = Payload(100, 5), b = Payload(100, 6);
    std::vector<uint8_t> loas, expected, out;
    // The second frame carries its own configuration, so its ADTS header must take sampling index
    // 3 and one channel.
    Add(loas, LoasFrame(a, &stereo44));
    Add(loas, LoasFrame(b, &mono48));
    Add(expected, Adts(a));
    Add(expected, Adts(b, 3, 1));
    LatmToAdts converter;
    ASSERT_TRUE(converter.Append(loas.data(), loas.size(), out));
    EXPECT_EQ(out, expected);
}

TEST(LatmToAdts, LayoutsAdtsCannotCarryAreRefused)
{
    // More than one subframe, object type 23 and sampling index 13 must each be refused, and
    // nothing may be written to out.
    MuxConfig subFrames, ld, escapedRate;
    subFrames.numSubFrames = 1;
    ld.objectType = 23;
    escapedRate.sfi = 13;
    for (const MuxConfig* config : {&subFrames, &ld, &escapedRate}) {
        const auto frame = LoasFrame(Payload(40, 7), config);
        LatmToAdts converter;
        std::vector<uint8_t> out;
        EXPECT_FALSE(converter.Append(frame.data(), frame.size(), out));
        EXPECT_TRUE(out.empty());
    }
}
