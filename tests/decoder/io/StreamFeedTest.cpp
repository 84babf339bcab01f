/*
 * Tests how feed_bytes splits input into access units, buffers incomplete ones, delivers PCM and
 * reports status. The StreamFeed fixture opens a stream whose engine comes from
 * make_scripted_engine and initialises it for ADTS with an output buffer. It precomputes every
 * ADTS frame length of the silent fixture, so the expectations can name exact byte counts. A
 * decoded unit ends a call, partial units wait in an input buffer of MELIORA_INPUT_BUFFER_SIZE
 * bytes, and record.size is rewritten with the PCM bytes written. The later tests run the real
 * decoder over whole fixtures in pieces, and read back the PCE and element counts it reports.
 */
#include "IoTestSupport.h"
#include "input/CBitstreamReader.h"
#include "input/AccessUnitSplitter.h"
#include "input/ProgramConfigElement.h"
#include "syntax/CAACDecoder.h"
#include "stream/CAADEngine.h"
#include "stream/StreamObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

// The engine with a stand-in raw-data-block decoder whose results the test scripts; a decoded
// block renders as the silent frame of its configuration (1024 samples, 2 channels, 16 bits).
std::deque<int> scripted_results;

class ScriptedEngine : public CAADEngine {
protected:
    // Consumes one byte so the reader advances, then pops the next scripted result. In the tables
    // below, 1 asks for more data and negative values fail the block.
    int decode_block(CBitstreamReader& reader) override
    {
        reader.read_bits(8);
        if (scripted_results.empty()) {
            return 0;
        }
        const int result = scripted_results.front();
        scripted_results.pop_front();
        return result;
    }
};

// Factory passed to stream_open so that the stream builds a ScriptedEngine.
CAADEngine* make_scripted_engine()
{
    return new ScriptedEngine();
}

// 1024 samples × 2 channels × 2 bytes = 4096 bytes per decoded frame.
constexpr int32_t kFrameBytes = 4096;

class StreamFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted_results.clear();
        adts = iotest::fixture("lc_stereo_silence_48k.aac");
        ASSERT_FALSE(adts.empty());
        for (size_t at = 0; at + 7 <= adts.size();) {
            // The 13-bit ADTS frame_length spans bytes 3 to 5: the low 2 bits of byte 3, all of
            // byte 4 and the top 3 bits of byte 5. The loop stops once fewer than 7 bytes, one
            // header, remain.
            const uint32_t length = ((adts[at + 3] & 3) << 11) | (adts[at + 4] << 3) | (adts[at + 5] >> 5);
            frames.push_back(length);
            at += length;
        }
        stream = stream_open(nullptr, &make_scripted_engine);
        init(STREAM_FORMAT_ADTS);
        set_output(32768);
    }
    void TearDown() override { stream->release(stream); }

    // Every setting except the two given stays -1 and is kept; a continue_after_error of -1 keeps
    // the stored behaviour.
    int32_t init(int32_t format, int32_t continue_after_error = -1)
    {
        DecoderSettings settings;
        std::memset(&settings, 0xFF, sizeof(settings));
        settings.stream_format = format;
        settings.continue_after_error = continue_after_error;
        return stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof(settings));
    }
    void set_output(int32_t capacity)
    {
        // The 0x55 fill makes bytes the decoder did not write visible. The record is a member and
        // is passed by address, and the stream writes the PCM byte count back into record.size.
        pcm.assign(static_cast<size_t>(capacity), 0x55);
        record.buffer = pcm.data();
        record.size = capacity;
        stream->control(stream, 0, CTRL_SET_OUTPUT, &record, sizeof(record));
    }
    uint32_t feed(const uint8_t* data, uint32_t length) { return stream->feed_bytes(stream, data, length); }
    int32_t status() { return stream->control(stream, 0, CTRL_GET_STATUS, nullptr, 0); }
    // Byte count held in the stream's input buffer.
    int32_t pending() { return stream_object(stream)->pending; }

    std::vector<uint8_t> adts;
    std::vector<uint32_t> frames;
    std::vector<uint8_t> pcm;
    OutputBufferRecord record{};
    AACin_Audio_stream* stream = nullptr;
};

TEST_F(StreamFeed, TakesOneAccessUnitPerCall)
{
    size_t at = 0;
    size_t decoded = 0;
    while (at < adts.size()) {
        const uint32_t taken = feed(adts.data() + at, static_cast<uint32_t>(adts.size() - at));
        // Every call takes exactly one frame of the remaining data.
        ASSERT_EQ(taken, frames[decoded]) << "frame " << decoded;
        EXPECT_EQ(status(), STATUS_FRAME_DECODED);
        EXPECT_EQ(record.size, kFrameBytes);
        FrameInfoRecord* info = nullptr;
        stream->control(stream, 0, CTRL_GET_FORMAT, &info, MELIORA_FRAME_INFO_SIZE);
        EXPECT_EQ(info->input_bytes, static_cast<int32_t>(taken));
        EXPECT_EQ(info->sampling_rate, 48000);
        EXPECT_EQ(info->channels, 2);
        EXPECT_EQ(info->output_bytes, kFrameBytes);
        at += taken;
        ++decoded;
    }
    // The silent fixture holds 142 ADTS frames.
    EXPECT_EQ(decoded, 142u);
    EXPECT_EQ(stream_object(stream)->engine->state().stream_format, STREAM_FORMAT_ADTS);
}

TEST_F(StreamFeed, KeepsPendingBytesUntilTheUnitIsComplete)
{
    // Five bytes are less than a header, so all of them go to the input buffer and nothing is
    // decoded.
    EXPECT_EQ(feed(adts.data(), 5), 5u);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(pending(), 5);

    // With no PCM buffer a call answers the pending count and changes nothing.
    OutputBufferRecord empty{nullptr, 0};
    stream->control(stream, 0, CTRL_SET_OUTPUT, &empty, sizeof(empty));
    EXPECT_EQ(feed(nullptr, 0), 5u);
    EXPECT_EQ(feed(adts.data() + 5, 100), 0u);
    EXPECT_EQ(pending(), 5);
    set_output(32768);

    // The rest arrives together with the next frame: the call takes only the first frame's rest.
    EXPECT_EQ(feed(adts.data() + 5, 200), frames[0] - 5);
    EXPECT_EQ(status(), STATUS_FRAME_DECODED);
    EXPECT_EQ(record.size, kFrameBytes);
    EXPECT_EQ(pending(), 0);
}

TEST_F(StreamFeed, UnitFullyInsidePendingBytesIsDecodedAndTheCallTakesNothing)
{
    scripted_results = {1}; // the first attempt asks for more data
    const uint32_t two = frames[0] + frames[1];
    // Because the first attempt asks for more data, both frames are taken into the input buffer.
    EXPECT_EQ(feed(adts.data(), two), two);
    EXPECT_EQ(pending(), static_cast<int32_t>(two));

    // The next call decodes the first pending frame and takes none of its 50 new bytes, leaving
    // frame 1 pending.
    EXPECT_EQ(feed(adts.data() + two, 50), 0u);
    EXPECT_EQ(status(), STATUS_FRAME_DECODED);
    EXPECT_EQ(pending(), static_cast<int32_t>(frames[1]));

    // A call without data runs one step on the pending bytes alone.
    EXPECT_EQ(feed(nullptr, 0), 0u);
    EXPECT_EQ(status(), STATUS_FRAME_DECODED);
    EXPECT_EQ(record.size, kFrameBytes);
    EXPECT_EQ(pending(), 0);

    // Nothing pending and nothing staged: nothing happens.
    EXPECT_EQ(feed(nullptr, 0), 0u);
    EXPECT_EQ(status(), 0);

    // An incomplete unit pending and no more data: it is dropped as an error.
    EXPECT_EQ(feed(adts.data(), 5), 5u);
    EXPECT_EQ(feed(nullptr, 0), 0u);
    EXPECT_EQ(status(), STATUS_FRAME_ERROR);
    EXPECT_EQ(pending(), 0);
}

// Four calls of 10000 bytes hold 40000. The fifth call is reported as fully taken, although only
// 40000 + 9152 = 49152 bytes fit. The next call finds a full buffer with no unit, drops it with an
// error and empties it.
TEST_F(StreamFeed, InputWithoutUnitsIsKeptUpTo49152BytesThenDropped)
{
    const std::vector<uint8_t> junk(10000, 0x00);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(feed(junk.data(), 10000), 10000u);
        EXPECT_EQ(status(), 0);
    }
    EXPECT_EQ(feed(junk.data(), 10000), 10000u); // only 9152 of them fit
    EXPECT_EQ(pending(), MELIORA_INPUT_BUFFER_SIZE);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(feed(junk.data(), 300), 300u);
    EXPECT_EQ(status(), STATUS_FRAME_ERROR);
    EXPECT_EQ(pending(), 0);
}

TEST_F(StreamFeed, SmallOutputBufferDeliversTheFrameOverSeveralCalls)
{
    // A 4096-byte frame through a 1000-byte buffer: never more than the buffer holds per call.
    set_output(1000);
    EXPECT_EQ(feed(adts.data(), static_cast<uint32_t>(adts.size())), frames[0]);
    EXPECT_EQ(record.size, 1000);
    // 1000 × 4 + 96 = 4096. The first 1000 bytes come with the call that takes frame 0, and the
    // rest over four calls that take no input.
    for (int32_t expected : {1000, 1000, 1000, 96}) {
        EXPECT_EQ(feed(adts.data() + frames[0], 100), 0u);
        EXPECT_EQ(status(), STATUS_FRAME_DECODED);
        EXPECT_EQ(record.size, expected);
    }
    // Once the staged PCM is delivered, the next call takes frame 1.
    EXPECT_EQ(feed(adts.data() + frames[0], 100), frames[1]);
    EXPECT_EQ(record.size, 1000);
}

TEST_F(StreamFeed, FailedUnitsTable)
{
    struct Case {
        const char* name;
        std::deque<int> script;
        uint32_t pending_first; // bytes fed in an earlier call
        uint32_t fed;           // bytes of the call under test
        uint32_t taken;
        int32_t status;
        int32_t continue_after_error;
    };
    const uint32_t f0 = frames[0];
    const uint32_t f01 = frames[0] + frames[1];
    // Both flags are expected when a call decodes one unit and also consumed a failed one.
    constexpr int32_t both = STATUS_FRAME_DECODED | STATUS_FRAME_ERROR;
    // Every failed unit sets the error flag of the call that consumes it, also beside a decoded one.
    const Case cases[] = {
        {"failed then valid in one input", {-5, 0}, 0, f01 + 20, f01, both, 0},
        {"failed last unit from the caller's data", {-5}, 0, f0, f0, STATUS_FRAME_ERROR, 0},
        {"failed last unit from the input buffer", {-5}, 5, f0 - 5, f0 - 5, STATUS_FRAME_ERROR, 0},
        {"failed unit becomes silence", {-5}, 0, f01, f0, both, 1},
        {"unsupported element", {-4}, 0, f0, f0, STATUS_FRAME_ERROR, 0},
    };
    for (const Case& c : cases) {
        init(STREAM_FORMAT_ADTS, c.continue_after_error);
        set_output(32768);
        if (c.pending_first > 0) {
            ASSERT_EQ(feed(adts.data(), c.pending_first), c.pending_first) << c.name;
        }
        scripted_results = c.script;
        EXPECT_EQ(feed(adts.data() + c.pending_first, c.fed), c.taken) << c.name;
        EXPECT_EQ(status(), c.status) << c.name;
        EXPECT_EQ(record.size, (c.status & STATUS_FRAME_DECODED) ? kFrameBytes : 0) << c.name;
        EXPECT_EQ(pending(), 0) << c.name;
        char reason[64] = {};
        // CTRL_GET_FAILURE answers 1 and copies the failure text after a call with a failed unit,
        // and 0 after a clean one.
        EXPECT_EQ(stream->control(stream, 0, CTRL_GET_FAILURE, reason, sizeof reason), 1) << c.name;
        EXPECT_STREQ(reason, "The raw data block could not be decoded") << c.name;
    }
    // A call that decodes cleanly reports no failure.
    init(STREAM_FORMAT_ADTS);
    set_output(32768);
    EXPECT_EQ(feed(adts.data(), f01), f0);
    EXPECT_EQ(stream->control(stream, 0, CTRL_GET_FAILURE, nullptr, 0), 0);
}

TEST_F(StreamFeed, InitDecoderRebuildsInputAndOutputSides)
{
    set_output(1000);
    // Leaves PCM of frame 0 staged for the 1000-byte buffer.
    feed(adts.data(), static_cast<uint32_t>(adts.size()));
    feed(adts.data(), 5);

    // A record of another size applies nothing (an invalid output format would fail) ...
    DecoderSettings settings;
    std::memset(&settings, 0xFF, sizeof(settings));
    settings.output_format = 9;
    EXPECT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, &settings, 64), 0);
    EXPECT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof(settings)), -1);
    EXPECT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, nullptr, 0), -1); // the format stays 9
    settings.output_format = 2;
    EXPECT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof(settings)), 0);

    // ... but the PCM staged for the small buffer is gone with the old output side.
    set_output(32768);
    // The call takes exactly frame 1 and yields a full 4096-byte frame.
    EXPECT_EQ(feed(adts.data() + frames[0], 200), frames[1]);
    EXPECT_EQ(record.size, kFrameBytes);
}

TEST_F(StreamFeed, ResetInputDropsPendingBytesAtTheNextCall)
{
    EXPECT_EQ(feed(adts.data(), 5), 5u);
    // The reset is deferred: pending still reads 5 until the next call. That call discards those
    // bytes and takes frame 0 whole from the start.
    stream->control(stream, 0, CTRL_RESET_INPUT, nullptr, 0);
    EXPECT_EQ(pending(), 5);
    EXPECT_EQ(feed(adts.data(), 200), frames[0]);
    EXPECT_EQ(status(), STATUS_FRAME_DECODED);
}

TEST_F(StreamFeed, SideDataIsHandedBackOnceAfterADecodedFrame)
{
    const uint8_t side[3] = {1, 2, 3};
    ASSERT_EQ(feed(adts.data(), static_cast<uint32_t>(adts.size())), frames[0]); // the pending reset of the set-up
    // Side data put in now comes back through CTRL_GET_SIDE_DATA only after a frame decodes, and
    // only to the first request.
    stream->control(stream, 0, CTRL_PUT_SIDE_DATA, const_cast<uint8_t*>(side), 3);
    // A non-null start value, so a null answer shows that the control wrote it.
    void* got = reinterpret_cast<void*>(1);
    stream->control(stream, 0, CTRL_GET_SIDE_DATA, &got, sizeof(got));
    EXPECT_EQ(got, nullptr); // not ready before a frame
    feed(adts.data() + frames[0], static_cast<uint32_t>(adts.size() - frames[0]));
    stream->control(stream, 0, CTRL_GET_SIDE_DATA, &got, sizeof(got));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::memcmp(got, side, 3), 0);
    stream->control(stream, 0, CTRL_GET_SIDE_DATA, &got, sizeof(got));
    EXPECT_EQ(got, nullptr);
}

TEST_F(StreamFeed, WithoutOutputRecordOrInitialisationNothingIsTaken)
{
    // A fresh stream takes nothing until it has both an output record and a successful
    // CTRL_INIT_DECODER; object type 4 is refused, as in the settings table.
    AACin_Audio_stream* fresh = stream_open(nullptr, &make_scripted_engine);
    EXPECT_EQ(fresh->feed_bytes(fresh, adts.data(), 100), 0u);
    fresh->control(fresh, 0, CTRL_SET_OUTPUT, &record, sizeof(record));
    EXPECT_EQ(fresh->feed_bytes(fresh, adts.data(), 100), 0u); // not initialised
    DecoderSettings settings;
    std::memset(&settings, 0xFF, sizeof(settings));
    settings.object_type = 4;
    EXPECT_EQ(fresh->control(fresh, 0, CTRL_INIT_DECODER, &settings, sizeof(settings)), -1);
    EXPECT_EQ(fresh->feed_bytes(fresh, adts.data(), 100), 0u); // initialisation failed
    fresh->release(fresh);
}

} // namespace

namespace {

// Totals over all feed calls: calls that decoded a unit, calls with the error flag set, and PCM
// bytes written.
struct DriveCounts {
    int decoded = 0;
    int errors = 0;
    int64_t pcm_bytes = 0;
};

// The validation engine's road through the public interface, with the real decoder.
// A negative format detects the header first; otherwise format and rate are configured.
DriveCounts drive(const std::vector<uint8_t>& data, size_t piece, int32_t format = -1, int32_t rate = -1)
{
    AACin_Audio_stream* stream = stream_open(nullptr, nullptr);
    if (format < 0) {
        stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
        // The count returned by detection is ignored; the loop below feeds the data again from
        // offset 0.
        stream->feed_bytes(stream, data.data(), static_cast<uint32_t>(data.size()));
    }
    DecoderSettings settings;
    std::memset(&settings, 0xFF, sizeof settings);
    // A negative format or rate stays -1, which keeps what detection found.
    settings.stream_format = format;
    settings.sampling_rate = rate;
    EXPECT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof settings), 0);
    std::vector<uint8_t> pcm(32768);
    OutputBufferRecord record{};
    DriveCounts counts;
    for (size_t at = 0; at < data.size(); at += piece) {
        const uint32_t length = static_cast<uint32_t>(std::min(piece, data.size() - at));
        uint32_t done = 0;
        // Feeds the rest of a piece until it is consumed, setting the record again before each
        // call because the call rewrites record.size. A call that takes nothing ends the piece.
        while (done < length) {
            record = {pcm.data(), static_cast<int32_t>(pcm.size())};
            stream->control(stream, 0, CTRL_SET_OUTPUT, &record, sizeof record);
            const uint32_t taken = stream->feed_bytes(stream, data.data() + at + done, length - done);
            const int32_t status = stream->control(stream, 0, CTRL_GET_STATUS, nullptr, 0);
            counts.decoded += (status & STATUS_FRAME_DECODED) ? 1 : 0;
            counts.errors += (status & STATUS_FRAME_ERROR) ? 1 : 0;
            counts.pcm_bytes += record.size;
            done += taken;
            if (taken == 0) {
                break;
            }
        }
    }
    stream->finish(stream, 0);
    stream->release(stream);
    return counts;
}

// The raw data blocks the input side finds, parsed for their ends by the decoder's syntax.
int complete_units(const char* fixture)
{
    const std::vector<uint8_t> data = iotest::fixture(fixture);
    DecodingState state;
    CAACDecoder parser(&state);
    AccessUnitSplitter splitter(state, &parser);
    int64_t left = 0;
    // Counts the units the splitter returns over the whole fixture; left is passed but not read.
    return static_cast<int>(splitter.split(data.data(), static_cast<int64_t>(data.size()), left).size());
}

TEST(StreamWithDecoder, DecodesEveryUnitOfTheFixturesTable)
{
    struct Case {
        const char* fixture;
        size_t piece;
        int decoded;
        int32_t format;
        int32_t rate;
    };
    // Each decoded count must hold whatever the piece size, and 100, 333 and 700 bytes split units
    // across calls. For ADIF the count comes from complete_units, so a unit cut off by the end of
    // the 2048-byte head is not expected to decode.
    const Case cases[] = {
        {"lc_stereo_silence_48k.aac", 1 << 20, 142, -1, -1},
        {"lc_stereo_silence_48k.aac", 100, 142, -1, -1},
        {"lc_stereo_silence_48k.aac", 1 << 20, 142, STREAM_FORMAT_ADTS, -1},
        {"lc_51_pce_48k_3frames.aac", 1 << 20, 3, -1, -1},
        {"lc_stereo_44k_6units.loas", 1 << 20, 6, -1, -1},
        {"lc_mono_48k_smc1_6units.loas", 333, 6, -1, -1},
        {"lc_stereo_44k_6units.loas", 1 << 20, 6, STREAM_FORMAT_UNKNOWN, -1},
        // The 2048-byte head of an ADIF file: its complete raw data blocks, then a cut one.
        {"lc_mono_44k_cbr_head.adif", 1 << 20, complete_units("lc_mono_44k_cbr_head.adif"), STREAM_FORMAT_ADIF, 44100},
        {"lc_51_48k_head.adif", 700, complete_units("lc_51_48k_head.adif"), STREAM_FORMAT_ADIF, 48000},
    };
    for (const Case& c : cases) {
        const DriveCounts counts = drive(iotest::fixture(c.fixture), c.piece, c.format, c.rate);
        EXPECT_EQ(counts.decoded, c.decoded) << c.fixture << " in pieces of " << c.piece;
        EXPECT_EQ(counts.errors, 0) << c.fixture << " in pieces of " << c.piece;
        EXPECT_GT(counts.pcm_bytes, 0) << c.fixture;
    }
}

} // namespace

namespace {

TEST(StreamWithDecoder, ProgramConfigOfTheRawDataIsReported)
{
    const std::vector<uint8_t> data = iotest::fixture("lc_51_pce_48k_3frames.aac");
    AACin_Audio_stream* stream = stream_open(nullptr, nullptr);
    // A null settings record is accepted by a fresh stream.
    ASSERT_EQ(stream->control(stream, 0, CTRL_INIT_DECODER, nullptr, 0), 0);
    std::vector<uint8_t> pcm(32768);
    OutputBufferRecord record{pcm.data(), 32768};
    stream->control(stream, 0, CTRL_SET_OUTPUT, &record, sizeof record);
    ASSERT_GT(stream->feed_bytes(stream, data.data(), static_cast<uint32_t>(data.size())), 0u);
    uint8_t answer[MELIORA_PCE_ANSWER_SIZE];
    ASSERT_EQ(stream->control(stream, 0, CTRL_GET_PCE, answer, sizeof answer), 0);
    PceRecord pce;
    std::memcpy(&pce, answer, sizeof pce);
    EXPECT_EQ(pce.valid, 1);
    EXPECT_EQ(pce_channel_count(pce), 6);
    // Byte 412 of the answer reads 0.
    EXPECT_EQ(answer[412], 0);
    ElementCountsRecord counts;
    ASSERT_EQ(stream->control(stream, 0, CTRL_GET_ELEMENT_COUNTS, &counts, sizeof counts), 0);
    EXPECT_EQ(counts.counts[ELEMENT_PCE], 1);
    // One PCE was seen, and the SCE count, the LFE count and twice the CPE count add up to the 6
    // channels it declares.
    EXPECT_EQ(counts.counts[ELEMENT_SCE] + 2 * counts.counts[ELEMENT_CPE] + counts.counts[ELEMENT_LFE], 6);
    stream->release(stream);
}

} // namespace
