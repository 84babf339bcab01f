/*
 * Tests the decoding of raw AAC data blocks. Each test builds a bitstream with BlockBuilder,
 * points a CBitstreamReader at its bytes and calls CAACDecoder::decode_block through the fixture.
 * It then checks the return code, the last error text, the decoded coefficients, the ancillary or
 * SBR records, or the CRC outcome. The return codes seen here are 0 on success, -5 for bitstream
 * errors, -4 for unsupported elements or tools, and 1 when an ADTS block is cut short or a failing
 * element in an unknown format switches it to ADTS. Every test starts from ADTS and the frame set
 * in the fixture, and cases change single fields of `state` before decoding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "BlockBuilder.h"
#include "input/CBitstreamReader.h"
#include "input/DecodingState.h"
#include "syntax/CAACDecoder.h"

namespace {

// Three-bit element ids as written in front of each element. The end id 7 is written by
// BlockBuilder::end instead.
constexpr int kSce = 0, kCpe = 1, kCce = 2, kLfe = 3, kDse = 4, kFil = 6;

// Collects the unformatted format string of each err_printf call, one per line. It is cleared for
// every test and for every CRC case.
std::string g_errors;
// Ignores the variadic arguments, so a message is compared by its format text only.
int CaptureError(const char* format, ...)
{
    g_errors += format;
    g_errors += "\n";
    return 0;
}
// Only "err_printf" resolves; any other name yields nullptr.
void* Lookup(const char* name)
{
    return std::strcmp(name, "err_printf") == 0 ? reinterpret_cast<void*>(&CaptureError) : nullptr;
}

class CAACDecoderTest : public ::testing::Test {
protected:
    // `state` is declared before `decoder`, so it is already constructed when the decoder receives
    // its address.
    CAACDecoderTest() : decoder(&state)
    {
        state.stream_format = STREAM_FORMAT_ADTS;
        state.frame = FrameConfig{2, 4, 44100, 2, false};
        decoder.init_callbacks(&Lookup);
        g_errors.clear();
    }
    // The builder's bytes are passed by pointer, so the builder must stay alive while decode_block
    // runs.
    int Decode(const BlockBuilder& block)
    {
        reader.set_buffer(block.bytes().data(), static_cast<int64_t>(block.bytes().size()));
        return decoder.decode_block(reader);
    }
    // Reads the reporter's static last error, which is separate from the text captured in
    // g_errors.
    std::string LastError() const { return CAACBaseReporter::last_error(); }

    DecodingState state;
    CAACDecoder decoder;
    CBitstreamReader reader;
};

// One SCE whose single band 0 (4 lines at 44.1 kHz) uses codebook `codebook`.
BlockBuilder& OneBandSce(BlockBuilder& b, int codebook, int global_gain, int sf_difference)
{
    // Element id, 4-bit instance tag, 8-bit global gain.
    b.put(kSce, 3).put(0, 4).put(global_gain, 8);
    b.put(0, 1).put(0, 2).put(0, 1).put(1, 6).put(0, 1);  // long window, max_sfb 1
    // Section data: a 4-bit codebook, then a 5-bit section length covering band 0 only. The caller
    // must still append the pulse, TNS and gain-control flags and the spectrum.
    b.put(codebook, 4).put(1, 5);                           // one section of one band
    return b.scalefactor(sf_difference);
}

TEST_F(CAACDecoderTest, BlocksWithoutChannelsOrWithCouplingFail)
{
    BlockBuilder fill_only;
    fill_only.put(kFil, 3).put(0, 4).end();
    // A fill element alone leaves the block without any channel, which gives -5.
    EXPECT_EQ(Decode(fill_only), -5);

    BlockBuilder coupling;
    coupling.put(kCce, 3).end();
    EXPECT_EQ(Decode(coupling), -4);
    // The coupling element is counted before it is refused with -4.
    EXPECT_EQ(decoder.element_counts()[ELEMENT_CCE], 1);
}

TEST_F(CAACDecoderTest, ScaleFactorAboveRangeNamesItsValue)
{
    BlockBuilder b;
    // Global gain 250 plus difference 10 gives 260, which the error message reports.
    OneBandSce(b, 1, 250, 10);
    EXPECT_EQ(Decode(b), -5);
    EXPECT_EQ(LastError(), "Scale factor is out of range (260)");
}

TEST_F(CAACDecoderTest, SectionFailures)
{
    struct Case {
        const char* name;
        int codebook;
        int length;
        const char* error;
    };
    const Case cases[] = {
        {"reserved book of no band", 12, 0, "Reserved code book"},
        {"intensity outside a pair", 15, 1, "Intensity code book in the left channel"},
        {"section past max_sfb", 1, 2, "Illegal section data - section length exceeds max_sfb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockBuilder b;
        b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(1, 6).put(0, 1);
        // The 32 zero bits keep the reader from running dry before the section check fails.
        b.put(c.codebook, 4).put(c.length, 5).put(0, 32);
        EXPECT_EQ(Decode(b), -5);
        EXPECT_EQ(LastError(), c.error);
    }
}

TEST_F(CAACDecoderTest, ChannelSideInformationFailures)
{
    struct Case {
        const char* name;
        int object_type;
        std::function<void(BlockBuilder&)> write;
        int code;
        const char* error;  // null: the last-error text is not checked
    };
    const Case cases[] = {
        {"long max_sfb above the bands", 2,
         [](BlockBuilder& b) { b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(50, 6); }, -5,
         nullptr},
        {"short max_sfb above the bands", 2,
         [](BlockBuilder& b) { b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(2, 2).put(0, 1).put(15, 4).put(0, 7); },
         -5, nullptr},
        {"reserved M/S mask", 2,
         [](BlockBuilder& b) { b.put(kCpe, 3).put(0, 4).put(1, 1).put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(0, 1).put(3, 2); },
         -5, "Mid-side mask reserved value"},
        {"prediction reset group 0", 1,
         [](BlockBuilder& b) {
             // Object type 1 with predictor_data_present, predictor_reset and reset group 0; the
             // next case repeats this with group 31.
             b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(1, 6).put(1, 1).put(1, 1).put(0, 5);
         },
         -5, "Invalid prediction reset group number"},
        {"prediction reset group 31", 1,
         [](BlockBuilder& b) {
             b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(1, 6).put(1, 1).put(1, 1).put(31, 5);
         },
         -5, "Invalid prediction reset group number"},
        {"gain control", 2,
         [](BlockBuilder& b) {
             // max_sfb 0 leaves no section or scale factor data, so after the pulse and TNS flags
             // the gain-control flag follows directly.
             b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(0, 1).put(0, 2).put(1, 1);
         },
         -4, "Gain control is not supported"},
        {"pulses in short windows", 2,
         [](BlockBuilder& b) {
             // Eight short windows with max_sfb 0 and grouping 0x7F, then the pulse flag set.
             b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(2, 2).put(0, 1).put(0, 4).put(0x7F, 7).put(1, 1);
         },
         -5, "Pulse data present for short windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Object type 1 is used only for the prediction cases; every other case uses 2.
        state.frame.object_type = c.object_type;
        BlockBuilder b;
        c.write(b);
        // Padding after the failing field, so each case stops at its own check and not at the end
        // of the data.
        b.put(0, 64).end();
        EXPECT_EQ(Decode(b), c.code);
        if (c.error) {
            EXPECT_EQ(LastError(), c.error);
        }
    }
}

TEST_F(CAACDecoderTest, EscapeTakesAtMostEightPrefixBits)
{
    for (const int prefix : {8, 9}) {
        SCOPED_TRACE(prefix);
        BlockBuilder b;
        OneBandSce(b, 11, 100, 0);
        b.put(0, 3);                       // no pulse, TNS, gain control
        b.spectrum(11, 16 * 17).put(0, 1);  // (16, 0), positive
        // An escape is a run of `prefix` ones, a zero, then `prefix`+4 bits. With prefix 8 that is
        // 12 bits of 0xABC, and the value becomes (1 << 12) + 0xABC = 6844.
        b.put((1u << prefix) - 1, prefix).put(0, 1).put(0xABC, prefix + 4);
        b.spectrum(11, 0).end();
        if (prefix == 8) {
            ASSERT_EQ(Decode(b), 0);
            EXPECT_EQ(decoder.slot(0).coefficients[0], (1 << 12) + 0xABC);
            EXPECT_EQ(decoder.slot(0).coefficients[1], 0);
        } else {
            EXPECT_EQ(Decode(b), -5);
            EXPECT_EQ(LastError(), "Invalid escape sequence");
        }
    }
}

TEST_F(CAACDecoderTest, PulsesRaiseMagnitudesKeepingTheSign)
{
    BlockBuilder b;
    OneBandSce(b, 1, 100, 0);
    // number_pulse 1 means two pulses; the second offset counts from the first pulse.
    b.put(1, 1).put(1, 2).put(0, 6);   // pulse data: two pulses from band 0
    b.put(1, 5).put(3, 4);             // line 1, +3
    b.put(1, 5).put(2, 4);             // line 2, +2
    b.put(0, 2);                       // no TNS, no gain control
    // Codebook 1 packs four values as base-3 digits less one, so 27 + 9 + 0 + 1 = 37 decodes to
    // (0, 0, -1, 0).
    b.spectrum(1, 1 * 27 + 1 * 9 + 0 * 3 + 1).end();  // (0, 0, -1, 0)
    ASSERT_EQ(Decode(b), 0);
    const int32_t* q = decoder.slot(0).coefficients;
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 3);
    EXPECT_EQ(q[2], -3);
    EXPECT_EQ(q[3], 0);
}

TEST_F(CAACDecoderTest, PulseBeyondTheSpectrumFails)
{
    BlockBuilder b;
    OneBandSce(b, 1, 100, 0);
    // One pulse (number_pulse 0) placed 31 lines past the start of band 49.
    b.put(1, 1).put(0, 2).put(49, 6).put(31, 5).put(1, 4).put(0, 2);  // band 49 starts near the top
    b.spectrum(1, 40).end();
    EXPECT_EQ(Decode(b), -5);
    EXPECT_EQ(LastError(), "Illegal pulse data");
}

TEST_F(CAACDecoderTest, DvbAncillaryDataAndTheRestOfTheElementIsSkipped)
{
    BlockBuilder b;
    // DSE with tag 0, data_byte_align 0 and a count of 10 bytes.
    b.put(kDse, 3).put(0, 4).put(0, 1).put(10, 8);
    b.put(0xBC, 8).put(0x90, 8).put(0x00, 8);  // mpeg_audio_type 2, dolby_surround_mode 1, nothing else
    // The seven bytes left of the count are skipped, so the SCE after them still decodes.
    for (int i = 0; i < 7; ++i) b.put(0xFF, 8);
    b.put(kSce, 3).put(0, 4).empty_ics().end();
    ASSERT_EQ(Decode(b), 0);
    EXPECT_EQ(state.ancillary.present, 1);
    EXPECT_EQ(state.ancillary.mpeg_audio_type, 2);
    EXPECT_EQ(state.ancillary.dolby_surround_mode, 1);
    EXPECT_EQ(state.ancillary.downmixing_levels_MPEG2_status, 0);
    EXPECT_EQ(decoder.element_counts()[ELEMENT_DSE], 1);
    EXPECT_EQ(decoder.block_channel_count(), 1);
}

TEST_F(CAACDecoderTest, AncillaryTimecodesSplitIntoTopAndLowBits)
{
    BlockBuilder b;
    b.put(kDse, 3).put(0, 4).put(0, 1).put(10, 8);
    // Status byte 0x17, downmix byte 0xA5, coding mode 0x12, compression 0x34, then two 16-bit
    // timecodes.
    b.put(0xBC, 8).put(0x00, 8).put(0x17, 8).put(0xA5, 8).put(0x12, 8).put(0x34, 8).put(0xC123, 16).put(0x4567, 16);
    b.put(kSce, 3).put(0, 4).empty_ics().end();
    ASSERT_EQ(Decode(b), 0);
    const AncillaryDataRecord& a = state.ancillary;
    EXPECT_EQ(a.audio_coding_mode, 0x12);
    EXPECT_EQ(a.Compression_value, 0x34);
    // 0xC123 splits into its top 2 bits (3) and the low 14 bits 0x0123, stored as 0x23 and 0x01.
    // 0x4567 likewise gives 1, 0x67 and 0x05.
    EXPECT_EQ(a.coarse_grain_timecode_high, 3);
    EXPECT_EQ(a.coarse_grain_timecode_low[0], 0x23);
    EXPECT_EQ(a.coarse_grain_timecode_low[1], 0x01);
    EXPECT_EQ(a.fine_grain_timecode_high, 1);
    EXPECT_EQ(a.fine_grain_timecode_low[0], 0x67);
    EXPECT_EQ(a.fine_grain_timecode_low[1], 0x05);
}

// Fields the status byte announces beyond the element's count are not read from what follows.
TEST_F(CAACDecoderTest, AncillaryFieldsStayInsideTheElement)
{
    BlockBuilder b;
    // A count of 4 leaves room only for the status byte and the downmix byte after the first two
    // bytes.
    b.put(kDse, 3).put(0, 4).put(0, 1).put(4, 8);
    b.put(0xBC, 8).put(0x00, 8).put(0x17, 8).put(0xA5, 8);  // every field announced, room for one
    b.put(kSce, 3).put(0, 4).empty_ics().end();
    ASSERT_EQ(Decode(b), 0);
    EXPECT_EQ(state.ancillary.downmixing_levels_MPEG2_status, 1);
    EXPECT_EQ(state.ancillary.center_mix_level_on, 1);
    EXPECT_EQ(state.ancillary.center_mix_level_value, 2);
    // 0xA5 is read as center on 1, center value 2 and surround value 5.
    EXPECT_EQ(state.ancillary.surround_mix_level_value, 5);
    EXPECT_EQ(state.ancillary.audio_coding_mode_and_compression_status, 0);
    EXPECT_EQ(state.ancillary.coarse_grain_timecode_status, 0);
    EXPECT_EQ(decoder.block_channel_count(), 1);
}

TEST_F(CAACDecoderTest, SbrPayloadOnlyAfterSingleOrPairAtLowCoreRates)
{
    struct Case {
        const char* name;
        int element;
        int count;
        int rate;
        bool sbr;
    };
    const Case cases[] = {
        {"after an SCE at 22050 Hz", kSce, 3, 22050, true},
        {"after an LFE", kLfe, 3, 22050, false},
        {"128 bytes or more", kSce, 130, 22050, false},
        {"at 32000 Hz", kSce, 3, 32000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.frame.sampling_rate = c.rate;
        BlockBuilder b;
        b.put(c.element, 3).put(0, 4).empty_ics();
        b.put(kFil, 3);
        // Counts of 15 or more use the escape: 130 is written as 15, then 116 in 8 bits.
        if (c.count >= 15) b.put(15, 4).put(c.count - 14, 8);
        else b.put(c.count, 4);
        // Extension type 13 and its 4-bit nibble 0xA make up the first payload byte, which the
        // record stores as bytes[0].
        b.put(13, 4).put(0xA, 4);
        for (int i = 1; i < c.count; ++i) b.put(0x5A, 8);
        b.end();
        ASSERT_EQ(Decode(b), 0);
        EXPECT_EQ(decoder.sbr_present(), c.sbr);
        const SbrPayloadRecord& record = decoder.slot(0).channel->sbr;
        // At 32000 Hz the payload is still recorded after an SCE, but sbr_present stays false.
        // After an LFE nothing is recorded in slot 0.
        if (c.element == kSce && c.count < 128) {
            EXPECT_EQ(record.count, c.count);
            EXPECT_EQ(record.extension_type, 13);
            EXPECT_EQ(record.bytes[0], 0xA);
        } else {
            EXPECT_EQ(record.count, 0);
        }
    }
}

// What the lenient decoder tolerates and a strict one refuses.
TEST_F(CAACDecoderTest, StrictJudgingRefusesWhatLeniencyTolerates)
{
    struct Case {
        const char* name;
        std::function<void(BlockBuilder&)> write;
        const char* strict_error;
    };
    const Case cases[] = {
        {"TNS order 13 in a long LC window",
         [](BlockBuilder& b) {
             b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(0, 1);
             // TNS with one filter, coef_res 0, length 20, order 13, then 13 coefficients of 3
             // bits each (39 bits).
             b.put(0, 1).put(1, 1).put(1, 2).put(0, 1).put(20, 6).put(13, 5).put(0, 1).put(0, 1).put(0, 39);
             b.put(0, 1);
         },
         "TNS filter order exceeds the maximum"},
        {"prediction data in LC",
         [](BlockBuilder& b) {
             // predictor_data_present 1 with predictor_reset 0. max_sfb 0 means no per-band
             // prediction bits follow.
             b.put(kSce, 3).put(0, 4).put(100, 8).put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(1, 1).put(0, 1);
             b.put(0, 3);
         },
         "Prediction is not allowed in this object type"},
        {"an SBR payload that does not read",
         [](BlockBuilder& b) {
             b.put(kSce, 3).put(0, 4).empty_ics();
             // A fill element of 10 bytes holding an SBR extension whose nibble and nine bytes are
             // all ones.
             b.put(kFil, 3).put(10, 4).put(13, 4).put(0xF, 4);
             for (int i = 1; i < 10; ++i) b.put(0xFF, 8);
         },
         "SBR error"},
    };
    // 22050 Hz lets the SBR payload be taken after the SCE, so the lenient pass accepts it.
    state.frame.sampling_rate = 22050;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool strict : {false, true}) {
            state.frame.strict = strict;
            // Strict judging and SBR syntax checking are switched together for each pass.
            state.check_sbr_syntax = strict;
            BlockBuilder b;
            c.write(b);
            b.end();
            EXPECT_EQ(Decode(b), strict ? -5 : 0);
            if (strict) {
                // rfind at position 0 checks only that the error starts with the expected text.
                EXPECT_EQ(LastError().rfind(c.strict_error, 0), 0u) << LastError();
            }
        }
    }
}

TEST_F(CAACDecoderTest, SlotsAreReusedInOrderOfAppearance)
{
    BlockBuilder singles;
    singles.put(kSce, 3).put(0, 4).empty_ics().put(kSce, 3).put(1, 4).empty_ics().end();
    ASSERT_EQ(Decode(singles), 0);
    CChannel* first = decoder.next_output_channel();
    CChannel* second = decoder.next_output_channel();
    EXPECT_EQ(decoder.next_output_channel(), nullptr);
    // Marks the first channel's overlap buffer so the next block shows whether the same object is
    // kept.
    first->overlap()[0] = 1.5f;

    BlockBuilder pair;
    // The CPE with common_window 0 carries two independent empty streams.
    pair.put(kCpe, 3).put(0, 4).put(0, 1).empty_ics().empty_ics().end();
    ASSERT_EQ(Decode(pair), 0);
    EXPECT_EQ(decoder.block_channel_count(), 2);
    EXPECT_EQ(decoder.next_output_channel(), first);
    EXPECT_EQ(decoder.next_output_channel(), second);
    EXPECT_EQ(first->role, CChannel::kPairFirst);
    // The pair reuses both channel objects in their earlier order and keeps the overlap value,
    // while the role changes to kPairFirst.
    EXPECT_EQ(first->overlap()[0], 1.5f);
}

TEST_F(CAACDecoderTest, ElementFailureInUnknownFormatRetriesAsAdts)
{
    state.stream_format = STREAM_FORMAT_UNKNOWN;
    BlockBuilder coupling;
    coupling.put(kCce, 3).end();
    // A failing element in an unknown format returns 1 and switches the format to ADTS.
    EXPECT_EQ(Decode(coupling), 1);
    EXPECT_EQ(state.stream_format, STREAM_FORMAT_ADTS);

    state.stream_format = STREAM_FORMAT_UNKNOWN;
    BlockBuilder single;
    single.put(kSce, 3).put(0, 4).empty_ics().end();
    EXPECT_EQ(Decode(single), 0);
    // A block that decodes in an unknown format fixes the format as raw.
    EXPECT_EQ(state.stream_format, STREAM_FORMAT_RAW);
}

TEST_F(CAACDecoderTest, TruncatedBlockAsksForMoreData)
{
    BlockBuilder b;
    OneBandSce(b, 11, 100, 0);
    // Three bytes hold 24 bits, which is fewer than the OneBandSce header and section data need.
    const std::vector<uint8_t> cut(b.bytes().begin(), b.bytes().begin() + 3);
    reader.set_buffer(cut.data(), static_cast<int64_t>(cut.size()));
    EXPECT_EQ(decoder.decode_block(reader), 1);
    state.stream_format = STREAM_FORMAT_LATM;
    reader.set_buffer(cut.data(), static_cast<int64_t>(cut.size()));
    // The same cut block is an error in LATM instead of a request for more data.
    EXPECT_EQ(decoder.decode_block(reader), -5);
}

// The CRC of an SCE covers 192 bits of the element, padded with zeros when it is shorter.
TEST_F(CAACDecoderTest, CrcOfAShortSingleChannelIsPaddedTo192Bits)
{
    BlockBuilder b;
    b.put(kSce, 3).put(0, 4).empty_ics();
    // The CRC starts after the 3-bit id. Tag plus empty stream gives 4 + 22 = 26 bits.
    const int element_bits = b.bits() - 3;
    b.end();
    uint16_t expected = 0xFFFF;
    for (int i = 3; i < 3 + element_bits; ++i)
        expected = CBitstreamReader::crc16_update(expected, (b.bytes()[i / 8] >> (7 - i % 8)) & 1, 1);
    for (int i = element_bits; i < 192; ++i) expected = CBitstreamReader::crc16_update(expected, 0, 1);

    state.crc_active = true;
    for (const bool match : {true, false}) {
        for (const bool ignore : {false, true}) {
            SCOPED_TRACE(std::string(match ? "match" : "mismatch") + (ignore ? ", ignored" : ""));
            g_errors.clear();
            state.ignore_crc = ignore;
            state.adts_header.crc_check = match ? expected : expected ^ 1;
            reader.set_buffer(b.bytes().data(), static_cast<int64_t>(b.bytes().size()));
            // The reader's CRC state is reset before each decode, so every case starts from the
            // same register.
            reader.crc_reset();
            const int rc = decoder.decode_block(reader);
            EXPECT_EQ(rc, match || ignore ? 0 : -5);
            // A mismatch reports once through err_printf unless ignore_crc is set.
            EXPECT_EQ(g_errors, match || ignore ? "" : "Bitstream error: incorrect CRC.\n");
        }
    }
}

// A pair's CRC covers its first 192 bits, reaching into the second channel, and then the first 128
// bits of the second channel's stream again.
TEST_F(CAACDecoderTest, CrcOfACommonWindowPairCoversTheSecondChannelTwice)
{
    BlockBuilder b;
    b.put(kCpe, 3).put(0, 4).put(1, 1);
    b.put(0, 1).put(0, 2).put(0, 1).put(2, 6).put(0, 1).put(0, 2);  // common ics_info, max_sfb 2, no M/S
    // Global gain, codebook 11 over both bands, two scale factors, then no pulse, TNS or gain
    // control.
    b.put(100, 8).put(11, 4).put(2, 5).scalefactor(0).scalefactor(0).put(0, 3);
    // Four zero pairs cover the 8 lines of bands 0 and 1.
    for (int pair = 0; pair < 4; ++pair) b.spectrum(11, 0);
    // Offset of the second channel's stream, counted from just after the element id.
    const int second_start = b.bits() - 3;
    b.put(100, 8).put(11, 4).put(2, 5).scalefactor(0).scalefactor(0).put(0, 3);
    for (int pair = 0; pair < 4; ++pair) {
        // Index 16 * 17 + 16 is (16, 16), and both sign bits are zero. Each value then takes an
        // escape of 8 ones, a zero and 12 bits.
        b.spectrum(11, 16 * 17 + 16).put(0, 2);  // (16, 16), both positive, then two escapes
        for (int e = 0; e < 2; ++e) b.put(0xFF, 8).put(0, 1).put(0x123, 12);
    }
    const int element_bits = b.bits() - 3;
    b.end();
    // These guards make sure the first 192 bits reach into the second channel and the 128-bit
    // second pass stays inside it.
    ASSERT_LT(second_start, 192);
    ASSERT_GT(element_bits - second_start, 128);

    // Bit i relative to the element start, or 0 once past the element's end.
    const auto bit = [&](int i) { return i < element_bits ? (b.bytes()[(i + 3) / 8] >> (7 - (i + 3) % 8)) & 1 : 0; };
    uint16_t expected = 0xFFFF;
    for (int i = 0; i < 192; ++i) expected = CBitstreamReader::crc16_update(expected, bit(i), 1);
    for (int i = second_start; i < second_start + 128; ++i) expected = CBitstreamReader::crc16_update(expected, bit(i), 1);

    state.crc_active = true;
    state.adts_header.crc_check = expected;
    reader.set_buffer(b.bytes().data(), static_cast<int64_t>(b.bytes().size()));
    reader.crc_reset();
    EXPECT_EQ(decoder.decode_block(reader), 0) << g_errors;
    // The escape gives (1 << 12) + 0x123 = 4387 for the first line of the second channel.
    EXPECT_EQ(decoder.slot(1).coefficients[0], (1 << 12) + 0x123);
}

} // namespace
