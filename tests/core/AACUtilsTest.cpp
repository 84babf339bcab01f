/*
 * Exercises the ADTS helpers from AACUtils.h. Inputs are hand-built header bytes, synthetic frame
 * streams and temporary files made with the AdtsTestStreams.h builders. The tests cover bit-level
 * header decoding, frame-point validation, frame length measurement, dominant sampling-index
 * detection, AAC sniffing of a stream and the code-to-text tables. LogCapture records diagnostic
 * lines, so the tests can check that a failing call logs its error exactly when it returns false.
 */
#include <gtest/gtest.h>

#include "AACUtils.h"
#include "AdtsTestStreams.h"
#include "SharedReadStream.h"

using namespace adts_test;

namespace {

// These bytes decode to sync 0xFFF, ID 0, layer 0, protection absent, profile 1, sampling index 4,
// two channels, frame_length 0x2E<<3 = 368, buffer fullness 0x7FF and no extra blocks; several
// tests patch single bytes of it.
const Bytes kHeader = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x1F, 0xFC};
// The exact diagnostic line logged whenever parse_adts_frame gets fewer bytes than the header, or
// its CRC, needs.
const std::string kInsufficient = "tsv: Error in parse_adts_frame - insufficient memory.";

} // namespace

TEST(ParseAdtsFrame, DecodesEveryField)
{
    Tadts_frame f{};
    // Seven bytes are enough here because protection_absent is 1, so no CRC follows the header.
    ASSERT_TRUE(parse_adts_frame(kHeader.data(), 7, f));
    const auto& h = f.adts_fixed_header;
    const auto& v = f.adts_variable_header;
    EXPECT_EQ(h.syncword, 0xFFFu);
    EXPECT_EQ(h.ID, 0u);
    EXPECT_EQ(h.layer, 0u);
    EXPECT_EQ(h.protection_absent, 1u);
    EXPECT_EQ(h.profile, 1u);
    EXPECT_EQ(h.sampling_frequency_index, 4u);
    EXPECT_EQ(h.private_bit, 0u);
    EXPECT_EQ(h.channel_configuration, 2u);
    EXPECT_EQ(h.original_copy, 0u);
    EXPECT_EQ(h.home, 0u);
    EXPECT_EQ(v.copyright_identification_bit, 0u);
    EXPECT_EQ(v.copyright_identification_start, 0u);
    EXPECT_EQ(v.frame_length, 368u);
    EXPECT_EQ(v.adts_buffer_fullness, 0x7FFu);
    EXPECT_EQ(v.number_of_raw_data_blocks_in_frame, 0u);
    EXPECT_EQ(f.adts_error_check.crc_check, 0u);
}

TEST(ParseAdtsFrame, SingleBitFieldsLandInPlace)
{
    // private_bit, original_copy, home and both copyright bits set, channel configuration 7, ID 1.
    const Bytes bytes = {0xFF, 0xF9, 0x52 | 0x01, 0xC0 | 0x3C, 0x2E, 0x1F, 0xFC};
    Tadts_frame f{};
    ASSERT_TRUE(parse_adts_frame(bytes.data(), 7, f));
    EXPECT_EQ(f.adts_fixed_header.ID, 1u);
    EXPECT_EQ(f.adts_fixed_header.private_bit, 1u);
    EXPECT_EQ(f.adts_fixed_header.channel_configuration, 7u);
    EXPECT_EQ(f.adts_fixed_header.original_copy, 1u);
    EXPECT_EQ(f.adts_fixed_header.home, 1u);
    EXPECT_EQ(f.adts_variable_header.copyright_identification_bit, 1u);
    EXPECT_EQ(f.adts_variable_header.copyright_identification_start, 1u);
}

TEST(ParseAdtsFrame, CrcNeedsNineBytesOnlyForOneBlock)
{
    struct Case {
        uint8_t Byte1;
        uint8_t Byte6;
        int32_t Size;
        bool Ok;
        uint32_t Crc;
    };
    // Byte1 0xF0 clears protection_absent, so a 16-bit CRC is expected after byte 6. Byte6 0xFF
    // sets three extra raw data blocks, and then the CRC is not read even with protection on, so 7
    // bytes suffice.
    const Case cases[] = {
        {0xF1, 0xFC, 6, false, 0},      // too short for any header
        {0xF0, 0xFC, 8, false, 0},      // CRC present, one byte short
        {0xF0, 0xFC, 9, true, 0xABCD},  // CRC read big-endian from bytes 7 and 8
        {0xF0, 0xFF, 7, true, 0},       // three extra blocks: no CRC read
    };
    for (const Case& c : cases) {
        Bytes bytes = kHeader;
        bytes[1] = c.Byte1;
        bytes[6] = c.Byte6;
        // The CRC bytes are always present in the buffer; only Size limits what the parser may
        // read.
        bytes.push_back(0xAB);
        bytes.push_back(0xCD);
        LogCapture log;
        Tadts_frame f{};
        EXPECT_EQ(parse_adts_frame(bytes.data(), c.Size, f), c.Ok) << c.Size;
        EXPECT_EQ(f.adts_error_check.crc_check, c.Crc);
        EXPECT_EQ(log.Contains(kInsufficient), !c.Ok);
    }
}

TEST(AACValidFramePoint, TestsSyncLayerAndIndex)
{
    struct Case {
        Bytes Data;
        int32_t Index;
        bool Valid;
    };
    // Index -1 accepts any sampling_frequency_index, 4 must equal the header's index and 3 does
    // not. The remaining rows break the layer bits, the twelve sync bits or the 7-byte minimum.
    const Case cases[] = {
        {kHeader, -1, true},
        {kHeader, 4, true},
        {kHeader, 3, false},
        {{0xFF, 0xF3, 0x50, 0x80, 0x2E, 0x1F, 0xFC}, -1, false}, // layer 1
        {{0xFF, 0xE1, 0x50, 0x80, 0x2E, 0x1F, 0xFC}, -1, false}, // sync nibble incomplete
        {{0xFE, 0xF1, 0x50, 0x80, 0x2E, 0x1F, 0xFC}, -1, false},
        {{0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x1F}, -1, false},       // header cut short
    };
    for (const Case& c : cases)
        EXPECT_EQ(AACValidFramePoint(c.Data.data(), int32_t(c.Data.size()), c.Index), c.Valid);
}

TEST(GetAACESFrameLength, MeasuresTheDistanceNotTheField)
{
    Bytes stream = MakeStream({368, 368});
    // This turns the first header's frame_length into 0x10<<3 = 128, yet 368 comes back, so the
    // length is the offset of the next valid header rather than the field.
    stream[4] = 0x10; // first frame claims another length
    int32_t length = -5;
    ASSERT_TRUE(GetAACESFrameLength(stream.data(), int32_t(stream.size()), length, -1));
    EXPECT_EQ(length, 368);

    const Bytes lone = MakeStream({368});
    length = -5;
    // A lone frame has no following header to measure to, so the call fails and leaves length at
    // -5.
    EXPECT_FALSE(GetAACESFrameLength(lone.data(), int32_t(lone.size()), length, -1));
    EXPECT_EQ(length, -5);
    // The following frame must carry the requested index.
    EXPECT_FALSE(GetAACESFrameLength(stream.data(), int32_t(stream.size()), length, 3));
}

TEST(IsAACES, PicksTheDominantIndex)
{
    // Twenty frames at index 3, then ten at index 4, so index 3 should dominate.
    Bytes mixed = MakeStream(std::vector<int>(20, 300), 3);
    Append(mixed, MakeStream(std::vector<int>(10, 300), 4));
    TempFile mixedFile("isaaces_mixed.aac", mixed);
    // 5000 bytes of 0x42 hold no sync word, yet the call still succeeds and reports index 0.
    TempFile junkFile("isaaces_junk.bin", Bytes(5000, 0x42));
    TempFile tieFile("isaaces_tie.aac", [] {
        Bytes b = MakeStream(std::vector<int>(5, 300), 7);
        Append(b, MakeStream(std::vector<int>(5, 300), 5));
        return b;
    }());

    struct Case {
        std::string Path;
        bool Ok;
        int32_t Index;
    };
    // Only the missing path fails; index is then set to -1 rather than left at 99, and the IsAACES
    // error line is logged.
    const Case cases[] = {
        {mixedFile.Path(), true, 3},
        {junkFile.Path(), true, 0},
        {tieFile.Path(), true, 5}, // ties go to the lower index
        {mixedFile.Path() + ".missing", false, -1},
    };
    for (const Case& c : cases) {
        LogCapture log;
        int32_t index = 99;
        EXPECT_EQ(IsAACES(c.Path, index), c.Ok) << c.Path;
        EXPECT_EQ(index, c.Index) << c.Path;
        EXPECT_EQ(log.Contains("tsv: Error in IsAACES call..."), !c.Ok);
    }
}

TEST(IsAACES, CountsOnlyTheFirst32Frames)
{
    // Counting all 72 frames would let index 8 win 40 to 32, so a result of 6 shows counting stops
    // after frame 32.
    Bytes b = MakeStream(std::vector<int>(32, 200), 6);
    Append(b, MakeStream(std::vector<int>(40, 200), 8));
    TempFile file("isaaces_32.aac", b);
    int32_t index = -1;
    ASSERT_TRUE(IsAACES(file.Path(), index));
    EXPECT_EQ(index, 6);
}

TEST(IsAAC, CountsFivePatternsInTheFirstTwoMegabytes)
{
    // Each pattern is a six-byte header start with ID 0, layer 0 and protection absent, whose
    // third byte carries profile and sampling index; five copies follow at zero bytes.
    auto withPatterns = [](std::size_t at, uint8_t third) {
        Bytes b(at, 0);
        for (int i = 0; i < 5; ++i)
            Append(b, {0xFF, 0xF1, third, 0x00, 0x00, 0x00});
        return b;
    };
    struct Case {
        const char* Name;
        Bytes Data;
        bool Aac;
    };
    // 0x6C encodes index 11 and passes, while 0x74 and 0x7C encode reserved indices 13 and 15 and
    // fail. Patterns starting exactly 2 MiB in lie past the scanned range, and three bytes cannot
    // hold a pattern.
    const Case cases[] = {
        {"five", withPatterns(100, 0x50), true},
        {"index11_8000Hz", withPatterns(100, 0x6C), true},
        {"index13_reserved", withPatterns(100, 0x74), false},
        {"index15_reserved", withPatterns(100, 0x7C), false},
        {"beyond", withPatterns(2 * 1024 * 1024, 0x50), false},
        {"tiny", {0xFF, 0xF1, 0x50}, false},
    };
    for (const Case& c : cases) {
        TempFile file(std::string("isaac_") + c.Name, c.Data);
        SharedReadStream stream(file.Path());
        EXPECT_EQ(IsAAC(stream), c.Aac) << c.Name;
    }
}

TEST(CodeToText, TablesAndOutOfRange)
{
    EXPECT_EQ(GetAACProfileName(0), "Main Profile");
    EXPECT_EQ(GetAACProfileName(1), "Low Complexity profile (LC)");
    EXPECT_EQ(GetAACProfileName(2), "Scalable Sampling Rate profile (SSR)");
    EXPECT_EQ(GetAACProfileName(3), "Reserved");
    EXPECT_EQ(GetAACProfileName(4), "Unknown");
    EXPECT_EQ(GetAACProfileName(-1), "Unknown");

    // Configuration 0 maps to an empty name; Unknown is returned only past 7.
    EXPECT_EQ(GetAACChannelConfigurationName(0), "");
    EXPECT_EQ(GetAACChannelConfigurationName(2), "2 - LF RF");
    EXPECT_EQ(GetAACChannelConfigurationName(6), "5+1 - CF LF RF LS RS BF");
    EXPECT_EQ(GetAACChannelConfigurationName(7), "7+1 - CF LF RF LO RO LS RS BF");
    EXPECT_EQ(GetAACChannelConfigurationName(8), "Unknown");

    // Reserved indices 13 to 15 give 0, as does any value outside 0..15.
    const int32_t expected[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                16000, 12000, 11025, 8000,  7350,  0,     0,     0};
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(GetAACSamplingFrequency(i), expected[i]) << i;
    EXPECT_EQ(GetAACSamplingFrequency(16), 0);
    EXPECT_EQ(GetAACSamplingFrequency(-1), 0);
    EXPECT_EQ(GetAACSamplingFrequencyName(4), "44100 Hz");
    EXPECT_EQ(GetAACSamplingFrequencyName(12), "7350 Hz");
    EXPECT_EQ(GetAACSamplingFrequencyName(13), "0 Hz");
}
