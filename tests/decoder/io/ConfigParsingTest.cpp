/*
 * Exercises the input-side parsers on hand-built and fixture bitstreams: AudioSpecificConfig
 * parsing followed by the configuration checks, SBR and PS signalling, program config elements,
 * ADTS plausibility, search and CRC, ADIF headers and LATM StreamMuxConfig. Test streams are built
 * with BitWriter, where put(value, width) appends a field of that many bits and align() pads to a
 * byte boundary. Each parser reads through a CBitstreamReader over those bytes. The tests check
 * both the returned codes and where the reader stands afterwards.
 */
#include "BitWriter.h"
#include "IoTestSupport.h"
#include "input/AdifHeader.h"
#include "input/AdtsHeader.h"
#include "input/AudioConfigParser.h"
#include "input/CLATMParser.h"
#include "input/CBitstreamReader.h"
#include "input/ConfigChecks.h"
#include "input/ProgramConfigElement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the ASC table. parse_result and check_result are the expected codes of the parser and
// of check_configuration. The three stream fields are compared only when parsing succeeds, and
// last_error is compared with the reporter's message after both steps.
struct AscCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int parse_result;
    int check_result;
    int object_type;
    int rate;
    int channels;
    const char* last_error;
};

// The fields total 5+4+4+4+5+3 = 25 bits, so align() pads the config to 4 bytes.
std::vector<uint8_t> explicit_sbr_config()
{
    // object type 5, 24000 Hz core, stereo, 48000 Hz extension, core AAC LC, GASpecificConfig.
    return BitWriter().put(5, 5).put(6, 4).put(2, 4).put(3, 4).put(2, 5).put(0, 3).align().bytes();
}

// A 16-bit AAC LC core config (5+4+4+3 bits) followed by an 11-bit field, extension object type 5,
// a flag, a 4-bit rate index, a second 11-bit field and a final flag: 49 bits padded to 7 bytes.
// All SBR and PS information lives in the bits after the first 16.
std::vector<uint8_t> backward_sbr_config()
{
    return BitWriter().put(2, 5).put(6, 4).put(2, 4).put(0, 3).put(0x2B7, 11).put(5, 5).put(1, 1).put(3, 4)
        .put(0x548, 11).put(1, 1).align().bytes();
}

TEST(AudioSpecificConfig, ParsesAndChecksTable)
{
    // A case that fails to parse keeps its parse code as the check result, because
    // check_configuration runs only on success; so CELP and the truncated input expect -4 twice.
    // LTP parses with 0 and is refused only by the checks. The ADTS row shows the parser accepting
    // an ADTS header in place of an ASC.
    const AscCase cases[] = {
        {"LC 44.1k stereo", {0x12, 0x10}, 0, 0, 2, 44100, 2, ""},
        {"LTP is refused by the checks", {0x22, 0x10}, 0, -4, 4, 44100, 2, "Audio object type is not supported (AAC LTP)"},
        {"explicit rate", BitWriter().put(1, 5).put(15, 4).put(7350, 24).put(1, 4).put(0, 3).align().bytes(), 0, 0, 1, 7350, 1, ""},
        {"explicit SBR gives the core type", explicit_sbr_config(), 0, 0, 2, 24000, 2, ""},
        {"CELP", BitWriter().put(8, 5).put(3, 4).put(1, 4).align().bytes(), -4, -4, 0, 0, 0, "Audio object type is not supported (CELP)"},
        {"ER AAC LC with epConfig 2", BitWriter().put(17, 5).put(3, 4).put(2, 4).put(0, 3).put(2, 2).align().bytes(), -4, -4, 0, 0, 0, "ErrorProtectionSpecificConfig is not supported"},
        {"extensionFlag3", BitWriter().put(17, 5).put(3, 4).put(2, 4).put(0, 2).put(1, 1).put(0, 3).put(1, 1).align().bytes(), -4, -4, 0, 0, 0, "extension_flag3 is set"},
        {"truncated", {0x12}, -4, -4, 0, 0, 0, "Unsufficient data in AudioSpecificConfig"},
        {"ADTS header stands in", adts_frame(20, 1, 3, 2), 0, 0, 2, 48000, 2, ""},
    };
    for (const AscCase& c : cases) {
        CBitstreamReader reader(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        StreamConfig config;
        // Cleared so the string comparison below sees only this case's message; successful cases
        // expect the empty text.
        CAACBaseReporter::set_last_error(MSG_EMPTY);
        const int parsed = parse_audio_specific_config(reader, config, nullptr, true);
        EXPECT_EQ(parsed, c.parse_result) << c.name;
        // Starts as the parse code so that a parse failure is compared against check_result
        // unchanged.
        int checked = parsed;
        if (parsed == MELIORA_OK) {
            EXPECT_EQ(config.marker, StreamConfig::kParsed) << c.name;
            EXPECT_EQ(config.object_type, c.object_type) << c.name;
            EXPECT_EQ(config.sampling_rate, c.rate) << c.name;
            EXPECT_EQ(config.channel_configuration, c.channels) << c.name;
            checked = check_configuration(config.object_type, config.sampling_rate, config.channel_configuration);
        }
        EXPECT_EQ(checked, c.check_result) << c.name;
        EXPECT_STREQ(CAACBaseReporter::last_error(), c.last_error) << c.name;
    }
}

// With SBR checking on (last argument true), both explicit and backward-compatible signalling set
// sbr_present and a 48000 Hz extension rate. PS shows only in the backward-compatible form;
// explicit signalling leaves ps_present at -1.
TEST(AudioSpecificConfig, SbrAndPsSignalling)
{
    const std::vector<uint8_t> explicit_bytes = explicit_sbr_config();
    CBitstreamReader reader(explicit_bytes.data(), static_cast<int64_t>(explicit_bytes.size()));
    StreamConfig config;
    ASSERT_EQ(parse_audio_specific_config(reader, config, nullptr, true), 0);
    EXPECT_EQ(config.extension_object_type, 5);
    EXPECT_EQ(config.sbr_present, 1);
    EXPECT_EQ(config.ps_present, -1);
    EXPECT_EQ(config.extension_sampling_rate, 48000);

    const std::vector<uint8_t> backward = backward_sbr_config();
    CBitstreamReader with(backward.data(), static_cast<int64_t>(backward.size()));
    ASSERT_EQ(parse_audio_specific_config(with, config, nullptr, true), 0);
    EXPECT_EQ(config.extension_object_type, 5);
    EXPECT_EQ(config.sbr_present, 1);
    EXPECT_EQ(config.ps_present, 1);
    EXPECT_EQ(config.extension_sampling_rate, 48000);
    // length_bytes covers the trailing extension here, so all 7 bytes count.
    EXPECT_EQ(config.length_bytes, static_cast<int32_t>(backward.size()));

    CBitstreamReader without(backward.data(), static_cast<int64_t>(backward.size()));
    // With SBR checking off the parser stops after the 16-bit core. length_bytes is 2 and
    // sbr_present reads -1, even though the reused config held 1 from the previous parse.
    ASSERT_EQ(parse_audio_specific_config(without, config, nullptr, false), 0);
    EXPECT_EQ(config.sbr_present, -1);
    EXPECT_EQ(config.length_bytes, 2);
}

TEST(ProgramConfigElement, CountsChannelsAndKeepsFields)
{
    // Front SCE and CPE, back CPE, one LFE, a 3-byte comment.
    BitWriter w;
    // Tag 5, a 2-bit field, sampling_frequency_index 3, then 4-bit counts of two front elements,
    // no side, one back and one LFE element, followed by zero associated and zero coupling counts.
    w.put(5, 4).put(1, 2).put(3, 4).put(2, 4).put(0, 4).put(1, 4).put(1, 2).put(0, 3).put(0, 4);
    // Three mixdown flags of which only the matrix one is set, followed by matrix_mixdown_idx 2
    // and pseudo_surround_enable 1.
    w.put(0, 1).put(0, 1).put(1, 1).put(2, 2).put(1, 1);
    // Each element is an is_cpe bit and a 4-bit tag, so the second front element (tag 1) is the
    // CPE checked at index 1.
    w.put(0, 1).put(0, 4).put(1, 1).put(1, 4); // front
    w.put(1, 1).put(2, 4);                     // back
    w.put(3, 4);                               // lfe
    // The comment field begins at a byte boundary with its length byte, 3, followed by the three
    // characters.
    w.align().put(3, 8).put('a', 8).put('b', 8).put('c', 8);
    CBitstreamReader reader(w.bytes().data(), static_cast<int64_t>(w.bytes().size()));
    PceRecord pce;
    // The return value is the channel count: 1 + 2 front, 2 back and 1 LFE give 6.
    EXPECT_EQ(parse_program_config_element(reader, pce), 6);
    EXPECT_EQ(pce.valid, 1);
    EXPECT_EQ(pce.element_instance_tag, 5);
    EXPECT_EQ(pce.sampling_frequency_index, 3);
    EXPECT_EQ(pce.matrix_mixdown_idx, 2);
    EXPECT_EQ(pce.pseudo_surround_enable, 1);
    EXPECT_EQ(pce.front_element_is_cpe[1], 1);
    EXPECT_EQ(pce.back_element_tag_select[0], 2);
    EXPECT_EQ(pce.lfe_element_tag_select[0], 3);
    EXPECT_EQ(pce.comment_field_bytes, 3);
    // Building a std::string from the stored bytes needs a terminating zero after the three
    // comment characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pce.comment_field_data)), "abc");
    EXPECT_FALSE(reader.overrun());
}

TEST(AdtsHeader, PlausibilityTable)
{
    struct Case {
        uint32_t word;
        bool plausible;
    };
    // Each word holds the first 32 bits of an ADTS header. The syncword and layer must match. The
    // MPEG-2 case with profile 3 is refused, while the MPEG-4 case with the same profile passes.
    // Index 12 passes, but indices 13 and 15 are refused.
    const Case cases[] = {
        {0xFFF15080, true},  // MPEG-4 LC 44.1k
        {0xFFF90C80, true},  // MPEG-2 Main 48k
        {0xFFF9CC80, false}, // MPEG-2 with profile 3
        {0xFFF1CC80, true},  // MPEG-4 with profile 3 is not excluded here
        {0xFFF17080, true},  // sampling_frequency_index 12 (7350 Hz)
        {0xFFF17480, false}, // sampling_frequency_index 13 (reserved)
        {0xFFF17C80, false}, // sampling_frequency_index 15 (escape)
        {0xFFF35080, false}, // layer 1
        {0xFFE15080, false}, // no syncword
    };
    for (const Case& c : cases) {
        // std::hex makes a failure print the word in hexadecimal.
        EXPECT_EQ(adts_plausible(c.word), c.plausible) << std::hex << c.word;
    }
}

// Joins byte vectors in list order; an empty list gives an empty vector.
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Result 0 means a header was found and 1 means it was not. A frame followed by 7 or more bytes
// needs a plausible header there. A frame ending exactly at the data end, or followed by fewer
// than 7 bytes, is accepted without that test. A frame cut off by the data end, a frame_length of
// 7, and fewer than 10 bytes of data are all refused.
TEST(AdtsHeader, SearchTable)
{
    const std::vector<uint8_t> junk(100, 0x5A);
    const std::vector<uint8_t> tail(3, 0x00);
    // The header announces 40 bytes, but the data is cut to 30.
    std::vector<uint8_t> cut_frame = adts_frame(40);
    cut_frame.resize(30);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int result;
        int64_t frame_start;
    };
    const Case cases[] = {
        {"after junk", concat({junk, adts_frame(30), adts_frame(30)}), 0, 100},
        {"last frame without a follower", concat({adts_frame(30), tail}), 0, 0},
        {"frame_length 7 is no header", concat({adts_frame(7), adts_frame(7), tail}), 1, 0},
        {"follower not plausible", concat({adts_frame(30), std::vector<uint8_t>(10, 0x11)}), 1, 0},
        {"follower short of 7 bytes is not tested", concat({adts_frame(30), std::vector<uint8_t>(6, 0x11)}), 0, 0},
        {"frame longer than the data", adts_frame(40), 0, 0},
        {"frame cut short", cut_frame, 1, 0},
        {"MPEG-2 profile 3", concat({adts_frame(30, 3, 3, 2, 1, 1), tail}), 1, 0},
        {"fewer than 10 bytes", std::vector<uint8_t>(adts_frame(9)), 1, 0},
    };
    for (const Case& c : cases) {
        CBitstreamReader reader(c.data.data(), static_cast<int64_t>(c.data.size()));
        AdtsHeaderRecord header{};
        // Set to -1 so that a success which never wrote start would fail the frame_start check.
        int64_t start = -1;
        const int result = adts_header_search(reader, header, start);
        EXPECT_EQ(result, c.result) << c.name;
        if (result == MELIORA_OK) {
            EXPECT_EQ(start, c.frame_start) << c.name;
            EXPECT_EQ(header.syncword, 0xFFF) << c.name;
            // After a success the reader stands right behind the 7-byte header, for example bit
            // (100 + 7) * 8 = 856 in the junk case.
            EXPECT_EQ(reader.bit_position(), (c.frame_start + 7) * 8) << c.name;
        } else {
            // A failed search leaves the reader back at its starting bit.
            EXPECT_EQ(reader.bit_position(), 0) << c.name;
        }
    }
}

TEST(AdtsHeader, ProtectedHeaderFeedsTheCrc)
{
    // This frame has a 9-byte header: the two bytes after the first seven are set here and must
    // come back as crc_check.
    std::vector<uint8_t> frame = adts_frame(30, 1, 3, 2, 0);
    frame[7] = 0x12;
    frame[8] = 0x34;
    CBitstreamReader reader(frame.data(), static_cast<int64_t>(frame.size()));
    AdtsHeaderRecord header{};
    int64_t start = 0;
    ASSERT_EQ(adts_header_search(reader, header, start), 0);
    EXPECT_EQ(header.crc_check, 0x1234);
    // The reader stands after all 9 header bytes, crc_check included.
    EXPECT_EQ(reader.bit_position(), 9 * 8);
    // The reference CRC starts at 0xFFFF and covers only the first 7 header bytes, 8 bits at a
    // time. The reader's running CRC must match it, so the crc_check bytes are not part of the
    // sum.
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < 7; ++i) {
        crc = CBitstreamReader::crc16_update(crc, frame[i], 8);
    }
    EXPECT_EQ(reader.crc(), crc);
}

// parse_adif_header returns 0 for a parsed header, -1 for data that is not ADIF, and 1 when there
// is too little data to decide.
TEST(AdifHeader, ReadsHeaderAndProgramConfig)
{
    const std::vector<uint8_t> mono = iotest::fixture("lc_mono_44k_cbr_head.adif");
    ASSERT_FALSE(mono.empty());
    CBitstreamReader reader(mono.data(), static_cast<int64_t>(mono.size()));
    PceRecord pce{};
    EXPECT_EQ(parse_adif_header(reader, pce), 0);
    EXPECT_EQ(pce.valid, 1);
    EXPECT_EQ(pce_channel_count(pce), 1);
    // After the header and its program config the reader is at a byte boundary, where the raw data
    // blocks begin.
    EXPECT_TRUE(reader.byte_aligned());

    const std::vector<uint8_t> surround = iotest::fixture("lc_51_48k_head.adif");
    CBitstreamReader reader51(surround.data(), static_cast<int64_t>(surround.size()));
    // The same PceRecord is reused, so the 6-channel count and index 3 come from this second
    // parse.
    EXPECT_EQ(parse_adif_header(reader51, pce), 0);
    EXPECT_EQ(pce_channel_count(pce), 6);
    EXPECT_EQ(pce.sampling_frequency_index, 3);

    const std::vector<uint8_t> not_adif(16, 0x41);
    CBitstreamReader other(not_adif.data(), 16);
    EXPECT_EQ(parse_adif_header(other, pce), -1);
    // Twelve bytes of a real ADIF file start a header but do not hold a whole one, so more data is
    // asked for.
    CBitstreamReader short_data(mono.data(), 12);
    EXPECT_EQ(parse_adif_header(short_data, pce), 1);
    // Four bytes are enough to tell: a short raw data block is not held back as maybe-ADIF.
    CBitstreamReader short_other(not_adif.data(), 5);
    EXPECT_EQ(parse_adif_header(short_other, pce), -1);
    CBitstreamReader too_short(not_adif.data(), 3);
    EXPECT_EQ(parse_adif_header(too_short, pce), 1);
}

// LC, 44100 Hz, stereo, then GASpecificConfig: 16 bits.
BitWriter& put_lc_config(BitWriter& w)
{
    return w.put(2, 5).put(4, 4).put(2, 4).put(0, 3);
}

// Both versions carry the same LC config and end with a 0xA5 marker byte. After parsing, the next
// 8 bits must be that marker. The parser must therefore consume exactly the configuration,
// including the fill bits and other-data fields of version 1.
TEST(StreamMuxConfig, BothVersionsReadToTheEndOfTheConfiguration)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    BitWriter version0;
    // audioMuxVersion 0, allStreamsSameTimeFraming 1, then zero subframes, programs and layers.
    // After the ASC come the 3-bit frame_length_type 0 checked below, an 8-bit value and two clear
    // flags.
    version0.put(0, 1).put(1, 1).put(0, 6).put(0, 4).put(0, 3);
    put_lc_config(version0).put(0, 3).put(0xFF, 8).put(0, 1).put(0, 1).put(0xA5, 8).align();
    // Version 1: taraBufferFullness, the configuration's length (21 bits, so 5 fill bits follow it)
    // and the other data's length are LatmGetValue fields.
    BitWriter version1;
    // Each LatmGetValue field here is a 2-bit byte count of 0 followed by a single 8-bit byte:
    // 0xFF for the fullness and 21 for the config length.
    version1.put(1, 1).put(0, 1).put(0, 2).put(0xFF, 8).put(1, 1).put(0, 6).put(0, 4).put(0, 3).put(0, 2).put(21, 8);
    // The other-data length uses a byte count of 1, so 16 bits follow it.
    put_lc_config(version1).put(0x15, 5).put(0, 3).put(0xFF, 8).put(1, 1).put(1, 2).put(0x1234, 16).put(0, 1)
        .put(0xA5, 8).align();
    for (const Case& c : {Case{"version 0", version0.bytes()}, Case{"version 1", version1.bytes()}}) {
        CBitstreamReader reader(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        CLATMParser parser;
        ASSERT_EQ(parser.stream_mux_config(reader, false), 0) << c.name;
        const LatmConfig& config = parser.config();
        EXPECT_EQ(config.asc.object_type, 2) << c.name;
        EXPECT_EQ(config.asc.sampling_rate, 44100) << c.name;
        EXPECT_EQ(config.asc.channel_configuration, 2) << c.name;
        EXPECT_EQ(config.frame_length_type[0], 0) << c.name;
        EXPECT_EQ(reader.read_bits(8), 0xA5u) << c.name << ": the reader does not stand after the configuration";
    }
}

} // namespace
