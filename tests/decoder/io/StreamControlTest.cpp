/*
 * Checks the stream's control interface: API extension queries, allocation through caller-supplied
 * malloc and free, the records and answers of the query codes, validation of CTRL_INIT_DECODER
 * settings, and how new settings merge with stored ones. Settings records are filled with 0xFF so
 * that every 32-bit field reads -1, which means "keep the current value". Single fields are then
 * set on top of that.
 */
#include "IoTestSupport.h"
#include "meliora.h"
#include "stream/StreamObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

TEST(StreamControl, ApiExtensionQueries)
{
    // Only selector 1 yields the query function.
    EXPECT_EQ(AACin_Audio_GetAPIExt(1), &api_ext_query);
    EXPECT_EQ(AACin_Audio_GetAPIExt(2), nullptr);

    uint8_t out[32];
    std::memset(out, 0, sizeof out);
    // Query 3 writes a 32-bit version number, here 2.
    EXPECT_EQ(api_ext_query(3, out), 0);
    int32_t version = 0;
    std::memcpy(&version, out, 4);
    EXPECT_EQ(version, 2);

    // Filling with 0xEE shows exactly which bytes query 4 writes.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(api_ext_query(4, out), 0);
    EXPECT_EQ(out[12], 0xEE); // twelve characters, no terminating zero
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(out[i] == '.' || (out[i] >= '0' && out[i] <= '9'));
    }

    std::memset(out, 0, sizeof out);
    EXPECT_EQ(api_ext_query(5, out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "CVPLATFORM_IA32");
    // A null output buffer or an unknown query number both answer 1.
    EXPECT_EQ(api_ext_query(5, nullptr), 1);
    EXPECT_EQ(api_ext_query(9, out), 1);
}

// Allocation callbacks that count what is outstanding.
std::map<void*, size_t> outstanding;
// Counts counting_malloc calls; each test that reads it resets it first.
int allocations = 0;

void* counting_malloc(size_t size)
{
    void* p = std::malloc(size);
    outstanding[p] = size;
    ++allocations;
    return p;
}

void counting_free(void* p)
{
    outstanding.erase(p);
    std::free(p);
}

void* allocating_lookup(const char* name)
{
    if (std::strcmp(name, "malloc") == 0) {
        return reinterpret_cast<void*>(&counting_malloc);
    }
    if (std::strcmp(name, "free") == 0) {
        return reinterpret_cast<void*>(&counting_free);
    }
    return nullptr;
}

void* malloc_only_lookup(const char* name)
{
    return std::strcmp(name, "malloc") == 0 ? reinterpret_cast<void*>(&counting_malloc) : nullptr;
}

TEST(StreamControl, CallbacksServeTheStreamAndItsBlocks)
{
    allocations = 0;
    AACin_Audio_stream* stream = open_AACin_Audio_stream_ex(&allocating_lookup, nullptr, nullptr);
    ASSERT_NE(stream, nullptr);
    // Opening the stream makes exactly one allocation through the callback.
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(stream->slot0, nullptr);
    EXPECT_EQ(stream->slot4, nullptr);
    EXPECT_NE(stream->feed_bytes, nullptr);
    uint8_t side[8] = {};
    stream->control(stream, 0, CTRL_PUT_SIDE_DATA, side, sizeof side);
    stream->control(stream, 0, CTRL_INIT_DECODER, nullptr, 0);
    std::vector<uint8_t> pcm(32768);
    OutputBufferRecord record{pcm.data(), 32768};
    stream->control(stream, 0, CTRL_SET_OUTPUT, &record, sizeof record);
    const uint8_t partial[5] = {0xFF, 0xF1, 0x4C, 0x80, 0x20};
    EXPECT_EQ(stream->feed_bytes(stream, partial, 5), 5u); // kept in the input buffer
    // By the time the partial header sits in the input buffer, two more blocks have come from the
    // callback.
    EXPECT_EQ(allocations, 3);
    stream->finish(stream, 0);
    stream->release(stream);
    EXPECT_TRUE(outstanding.empty());

    // Without "free" the library heap serves both.
    allocations = 0;
    stream = open_AACin_Audio_stream_ex(&malloc_only_lookup, nullptr, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(allocations, 0);
    stream->release(stream);
}

TEST(StreamControl, FormatRecordsAndQueries)
{
    AACin_Audio_stream* stream = open_AACin_Audio_stream();
    FrameInfoRecord* info = nullptr;
    // CTRL_GET_FORMAT picks its record by the size argument: 64 gives a pointer to the
    // FrameInfoRecord, 92 one to the AudioFormatRecord.
    EXPECT_EQ(stream->control(stream, 0, CTRL_GET_FORMAT, &info, 64), 0);
    ASSERT_NE(info, nullptr);
    const FrameInfoRecord zero{};
    // Before any frame the frame information is all zero.
    EXPECT_EQ(std::memcmp(info, &zero, sizeof zero), 0);

    AudioFormatRecord* format = nullptr;
    stream->control(stream, 0, CTRL_GET_FORMAT, &format, 92);
    // A fresh stream reports profile 1, sampling_frequency_index 4 and 44100 Hz.
    EXPECT_EQ(format->profile, 1);
    EXPECT_EQ(format->sampling_frequency_index, 4);
    EXPECT_EQ(format->sampling_rate, 44100);

    const std::vector<uint8_t> adts = iotest::fixture("lc_stereo_silence_48k.aac");
    stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
    ASSERT_EQ(stream->feed_bytes(stream, adts.data(), static_cast<uint32_t>(adts.size())), 7u);
    stream->control(stream, 0, CTRL_GET_FORMAT, &format, 92);
    // After detecting the ADTS fixture, the first 23 int32 fields are compared as one block, so
    // field order matters. The block begins with the syncword value and ends with 48000, 16 and 2.
    const int32_t expected[23] = {0xFFF, 0, 0, 1, 1, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 48000, 16, 2};
    EXPECT_EQ(std::memcmp(format, expected, sizeof expected), 0);

    // These queries answer in the return value: 101 for the HE query and 8 for the channel limit.
    // An unknown code answers 0, and so does a null stream, whether through the function pointer
    // or stream_control.
    EXPECT_EQ(stream->control(stream, 0, CTRL_QUERY_HE, nullptr, 0), 101);
    EXPECT_EQ(stream->control(stream, 0, CTRL_QUERY_MAX_CHANNELS, nullptr, 0), 8);
    EXPECT_EQ(stream->control(stream, 0, 0x12345678, nullptr, 0), 0);
    EXPECT_EQ(stream->control(nullptr, 0, CTRL_QUERY_HE, nullptr, 0), 0);
    EXPECT_EQ(stream_control(nullptr, 0, CTRL_QUERY_HE, nullptr, 0), 0);

    uint8_t pce[414];
    std::memset(pce, 0xEE, sizeof pce);
    // The PCE answer needs at least 414 bytes, and with no PCE seen its first and last bytes are
    // written as 0. A 412-byte buffer is refused with -1.
    EXPECT_EQ(stream->control(stream, 0, CTRL_GET_PCE, pce, 414), 0);
    EXPECT_EQ(pce[0], 0);
    EXPECT_EQ(pce[413], 0);
    EXPECT_EQ(stream->control(stream, 0, CTRL_GET_PCE, pce, 412), -1);
    uint8_t counts[128];
    std::memset(counts, 0xEE, sizeof counts);
    // Element counts fill a 128-byte buffer, starting with 0 before any frame.
    EXPECT_EQ(stream->control(stream, 0, CTRL_GET_ELEMENT_COUNTS, counts, 128), 0);
    EXPECT_EQ(counts[0], 0);
    AncillaryInfoRecord* ancillary = nullptr;
    EXPECT_EQ(stream->control(stream, 0, CTRL_GET_ANCILLARY, &ancillary, 162), 0);
    EXPECT_NE(ancillary, nullptr);
    stream->release(stream);
}

TEST(StreamControl, InitDecoderChecksTheSettingsTable)
{
    // field_offset is a byte offset into the 128-byte settings record, where value replaces the -1
    // fill.
    struct Case {
        const char* name;
        int field_offset;
        int32_t value;
        int32_t result;
    };
    // Limits shown by the table: format 3 and object type 4 are refused, and 64 channels pass
    // while 65 fail for both channel fields. Sample formats up to 6 pass and 7 fails.
    const Case cases[] = {
        {"all kept", 0, -1, 0},
        {"ADTS", 0, 0, 0},
        {"format 3", 0, 3, -1},
        {"AAC LTP", 4, 4, -1},
        {"SBR object type", 4, 5, 0},
        {"64 channels", 12, 64, 0},
        {"65 channels", 12, 65, -1},
        {"65 output channels", 64, 65, -1},
        {"sample format 5", 68, 5, 0},
        {"sample format 6 (float)", 68, 6, 0},
        {"sample format 7", 68, 7, -1},
    };
    for (const Case& c : cases) {
        AACin_Audio_stream* stream = open_AACin_Audio_stream();
        uint8_t settings[128];
        std::memset(settings, 0xFF, sizeof settings);
        std::memcpy(settings + c.field_offset, &c.value, 4);
        EXPECT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, settings, 128), c.result) << c.name;
        stream->release(stream);
    }
}

TEST(StreamControl, SettingsMergeRules)
{
    AACin_Audio_stream* stream = open_AACin_Audio_stream();
    DecoderSettings settings;
    std::memset(&settings, 0xFF, sizeof settings);
    settings.sampling_rate = 0;      // not applied
    settings.start_skip = -7;        // becomes -1
    settings.delay_mode = 7;         // becomes -1
    settings.output_limit_low = 1000;
    settings.output_limit_high = 0;
    settings.he_aac_enable = 1;
    ASSERT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof settings), 0);
    const StreamObject& s = *stream_object(stream);
    EXPECT_EQ(s.sampling_rate, 44100);
    EXPECT_EQ(s.start_skip, -1);
    EXPECT_EQ(s.delay_mode, -1);
    EXPECT_EQ(s.output_limit, 1000);
    EXPECT_EQ(s.he_aac_enable, 1);
    // The kept format reads 5 after initialisation.
    EXPECT_EQ(s.stream_format, 5);

    settings.output_limit_low = 0;
    settings.sampling_rate = 22050;
    settings.delay_mode = 1;
    // The second initialisation merges again: a zero low limit turns the stored limit to -1, and
    // the non-zero rate and the valid delay mode replace the stored values.
    ASSERT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof settings), 0);
    EXPECT_EQ(s.output_limit, -1);
    EXPECT_EQ(s.sampling_rate, 22050);
    EXPECT_EQ(s.delay_mode, 1);
    stream->release(stream);
}

} // namespace
