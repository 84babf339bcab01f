/*
 * Drives header detection through the public stream interface. Each case opens a stream with a
 * lookup that captures info and error messages, switches it to detection, feeds the data in one
 * call and inspects the returned count, the status and a copy of the StreamObject. A successful
 * detection of ADTS, LOAS, a bare StreamMuxConfig or an AudioSpecificConfig must leave exactly one
 * info message and no error. A failure must log one error. Two further tests cover a LOAS element
 * that refers to a configuration never sent, and the dropping of LATM state when a later feed
 * finds ADTS.
 */
#include "BitWriter.h"
#include "IoTestSupport.h"
#include "stream/StreamObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using iotest::Messages;

struct Detection {
    uint32_t returned = 0;
    int32_t status = 0;
    StreamObject state{};
};

// A configured_format of -1 leaves the stream's own format; any other value is written into the
// stream object before detection starts. The state is copied before release, so it stays readable
// after the stream is gone.
Detection detect(const std::vector<uint8_t>& data, int32_t configured_format = -1)
{
    Messages::clear();
    AACin_Audio_stream* stream = stream_open(iotest::capturing_lookup(), nullptr);
    if (configured_format >= 0) {
        stream_object(stream)->stream_format = configured_format;
    }
    stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
    Detection d;
    // An empty vector passes a null pointer with length 0.
    d.returned = stream->feed_bytes(stream, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
    d.status = stream->control(stream, 0, CTRL_GET_STATUS, nullptr, 0);
    d.state = *stream_object(stream);
    stream->release(stream);
    return d;
}

// Prepends zero bytes, so with 100 of them the ADTS header moves to offset 100.
std::vector<uint8_t> with_junk(std::vector<uint8_t> data, size_t junk)
{
    data.insert(data.begin(), junk, 0x00);
    return data;
}

// The StreamMuxConfig of the first AudioMuxElement of a LOAS stream, without the sync layer and
// the useSameStreamMux bit: what a container hands over as the LATM configuration.
std::vector<uint8_t> bare_stream_mux_config(const std::vector<uint8_t>& loas)
{
    std::vector<uint8_t> out;
    // Starting at byte 3, each output byte takes the low 7 bits of one input byte and the top bit
    // of the next, which shifts the stream left by one bit. At most 16 bytes are built, and the
    // loop stops one byte before the end so that loas[i + 1] stays in range.
    for (size_t i = 3; i + 1 < loas.size() && out.size() < 16; ++i) {
        out.push_back(static_cast<uint8_t>((loas[i] << 1) | (loas[i + 1] >> 7)));
    }
    return out;
}

TEST(HeaderDetection, FindsHeadersInOrderTable)
{
    const std::vector<uint8_t> adts = iotest::fixture("lc_stereo_silence_48k.aac");
    const std::vector<uint8_t> loas = iotest::fixture("lc_stereo_44k_6units.loas");
    const std::vector<uint8_t> pce = iotest::fixture("lc_51_pce_48k_3frames.aac");
    ASSERT_FALSE(adts.empty());
    ASSERT_FALSE(loas.empty());
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t configured_format;
        uint32_t returned;
        int32_t format;
        int32_t object_type;
        int32_t rate;
        int32_t channels;
        const char* message;
    };
    // ADTS detection returns the header offset plus its 7 bytes, so 107 after 100 junk bytes,
    // while an ASC returns its own length. A returned value of 0 in a row only demands a positive
    // count. The PCE fixture reports 0 channels. Format 4 (LATM) is the only format expected to
    // leave latm.valid set.
    const Case cases[] = {
        {"ADTS", adts, -1, 7, 5, 2, 48000, 2, "ADTS header found (AAC LC 48000Hz 2Ch), offset 0 bytes"},
        {"ADTS after 100 junk bytes", with_junk(adts, 100), -1, 107, 5, 2, 48000, 2,
         "ADTS header found (AAC LC 48000Hz 2Ch), offset 100 bytes"},
        {"ADTS with a PCE", pce, -1, 7, 5, 2, 48000, 0, "ADTS header found (AAC LC 48000Hz 0Ch), offset 0 bytes"},
        {"LOAS", loas, -1, 0, 4, 2, 44100, 2, "LATM header found (AAC LC 44100Hz 2Ch), offset 0 bytes"},
        {"bare StreamMuxConfig when LATM is configured", bare_stream_mux_config(loas), 4, 0, 4, 2, 44100, 2,
         "LATM header found (AAC LC 44100Hz 2Ch), offset 0 bytes"},
        {"AudioSpecificConfig of AAC LC", {0x12, 0x10}, -1, 2, 5, 2, 44100, 2, "AudioSpecificConfig found (AAC LC 44100Hz 2Ch)"},
        {"AudioSpecificConfig of AAC Main", {0x0A, 0x08, 0x00}, -1, 3, 5, 1, 44100, 1, "AudioSpecificConfig found (AAC Main 44100Hz 1Ch)"},
    };
    for (const Case& c : cases) {
        const Detection d = detect(c.data, c.configured_format);
        if (c.returned != 0) {
            EXPECT_EQ(d.returned, c.returned) << c.name;
        } else {
            EXPECT_GT(d.returned, 0u) << c.name;
        }
        EXPECT_EQ(d.status, 1) << c.name;
        EXPECT_EQ(d.state.stream_format, c.format) << c.name;
        EXPECT_EQ(d.state.object_type, c.object_type) << c.name;
        EXPECT_EQ(d.state.sampling_rate, c.rate) << c.name;
        EXPECT_EQ(d.state.channel_configuration, c.channels) << c.name;
        ASSERT_EQ(Messages::infos.size(), 1u) << c.name;
        EXPECT_EQ(Messages::infos[0], c.message) << c.name;
        EXPECT_TRUE(Messages::errors.empty()) << c.name;
        EXPECT_EQ(d.state.latm.valid, c.format == 4 ? 1 : 0) << c.name;
    }
}

TEST(HeaderDetection, FailuresKeepTheConfiguration)
{
    const std::vector<uint8_t> adif = iotest::fixture("lc_mono_44k_cbr_head.adif");
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t format_after;
    };
    // Every case starts from configured format 2 and expects object type 2 and 44100 Hz
    // afterwards. The LTP config and the ADIF file still leave format 5 behind, while one byte or
    // no data keep format 2.
    const Case cases[] = {
        {"AAC LTP configuration", {0x22, 0x10}, 5},
        {"ADIF has no header detection knows", adif, 5},
        {"one byte", {0x12}, 2},
        {"nothing", {}, 2},
    };
    for (const Case& c : cases) {
        const Detection d = detect(c.data, 2);
        EXPECT_EQ(d.returned, 0u) << c.name;
        EXPECT_EQ(d.status, 0) << c.name;
        EXPECT_EQ(d.state.stream_format, c.format_after) << c.name;
        EXPECT_EQ(d.state.object_type, 2) << c.name;
        EXPECT_EQ(d.state.sampling_rate, 44100) << c.name;
        ASSERT_EQ(Messages::errors.size(), 1u) << c.name;
        EXPECT_EQ(Messages::errors[0], "Header parsing failed") << c.name;
    }
}

TEST(HeaderDetection, UseSameStreamMuxBeforeAnyConfigIsNoSyncPoint)
{
    // A LOAS element whose AudioMuxElement says "same configuration" with none seen yet, then junk.
    BitWriter w;
    // An 11-bit sync value, then a 13-bit length of 8: one byte holding the set useSameStreamMux
    // bit and seven zero bits, plus the seven 0xAA bytes.
    w.put(0x2B7, 11).put(8, 13).put(1, 1).put(0, 7);
    for (int i = 0; i < 7; ++i) {
        w.put(0xAA, 8);
    }
    const Detection d = detect(w.bytes());
    // With no earlier configuration the element yields no LATM state, and the stream is not taken
    // as LATM.
    EXPECT_EQ(d.state.latm.valid, 0);
    EXPECT_NE(d.state.stream_format, 4);
}

} // namespace

namespace {

TEST(HeaderDetection, LaterDetectionOfAnotherKindDropsTheLatmConfiguration)
{
    AACin_Audio_stream* stream = stream_open(nullptr, nullptr);
    const std::vector<uint8_t> loas = iotest::fixture("lc_stereo_44k_6units.loas");
    const std::vector<uint8_t> adts = iotest::fixture("lc_stereo_silence_48k.aac");
    stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
    ASSERT_GT(stream->feed_bytes(stream, loas.data(), static_cast<uint32_t>(loas.size())), 0u);
    EXPECT_EQ(stream_object(stream)->latm.valid, 1);
    EXPECT_EQ(stream_object(stream)->latm.loas_sync, 1);
    // A second feed without a new CTRL_DETECT_HEADER still returns the ADTS header's 7 bytes, and
    // the LATM configuration found before is cleared.
    ASSERT_EQ(stream->feed_bytes(stream, adts.data(), static_cast<uint32_t>(adts.size())), 7u);
    EXPECT_EQ(stream_object(stream)->latm.valid, 0);
    stream->release(stream);
}

} // namespace
