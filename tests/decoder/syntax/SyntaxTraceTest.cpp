/*
 * Exercises the CTRL_TRACE_FRAME control of a stream object. Given one ADTS frame and the bytes
 * before it as context, the control reports each syntax node through a callback, with its depth,
 * name, value and bit range. TraceFrame collects those nodes. DecoderParse decodes the same frame
 * directly with CAACDecoder, so the traced element order and field values can be compared with the
 * decoder's channel slots. Other tests check that node bit ranges nest inside the frame, and that
 * cut, junk or damaged frames report a failure message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BlockBuilder.h"
#include "input/AdtsHeader.h"
#include "input/CBitstreamReader.h"
#include "input/ConfigChecks.h"
#include "input/DecodingState.h"
#include "meliora.h"
#include "stream/StreamObject.h"
#include "syntax/CAACDecoder.h"

// The syntax trace of CTRL_TRACE_FRAME, checked against what the decoder's own parse of the same
// frame keeps in its channel slots.
namespace {

using Bytes = std::vector<uint8_t>;

// One traced node; bit is its offset from the frame start and bits its length.
struct Node {
    int depth;
    std::string name;
    std::string value;
    int64_t bit;
    int64_t bits;
};

struct Trace {
    int32_t result = 0;
    std::string failure;
    std::vector<Node> nodes;
};

Bytes Fixture(const std::string& name)
{
    // A missing fixture reads as an empty vector, which the tests assert against.
    std::ifstream in(std::string(FRAMESCOPE_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

int FrameLength(const uint8_t* p)
{
    // Reads the 13-bit ADTS frame_length from bytes 3 to 5; the length includes the header.
    return ((p[3] & 3) << 11) | (p[4] << 3) | (p[5] >> 5);
}

// Offset of frame index in a stream of back-to-back frames.
size_t FrameOffset(const Bytes& stream, int index)
{
    size_t p = 0;
    // Walks the header lengths from the stream start, so every earlier frame must carry a valid
    // header.
    for (int i = 0; i < index; ++i) p += size_t(FrameLength(stream.data() + p));
    return p;
}

void Collect(void* context, const SyntaxNodeRecord* n)
{
    static_cast<std::vector<Node>*>(context)->push_back({n->depth, n->name, n->value, n->bit_offset, n->bit_length});
}

Trace TraceFrame(const Bytes& stream, size_t offset)
{
    // The stream is opened with no source; the trace works only on the bytes passed in the record.
    AACin_Audio_stream* s = stream_open(nullptr, nullptr);
    Trace t;
    TraceFrameRecord record{};
    record.frame = stream.data() + offset;
    record.length = int32_t(stream.size() - offset);
    // All bytes before the frame are passed as context, letting the trace use state from earlier
    // frames such as an SBR header.
    record.context = stream.data();
    record.context_length = int32_t(offset);
    record.callback = &Collect;
    record.callback_context = &t.nodes;
    t.result = s->control(s, 0, CTRL_TRACE_FRAME, &record, sizeof record);
    // The control's return value must match the result stored in the record.
    EXPECT_EQ(t.result, record.result);
    t.failure = record.failure;
    s->release(s);
    return t;
}

// The decoder's own parse of one frame, as decoding sets it up.
struct DecoderParse {
    DecodingState state;
    CAACDecoder decoder{&state};
    int result = 0;
    std::string failure;

    // Sets up decoding state from the frame's ADTS header: the profile plus one, and CRC checking
    // when protection_absent is 0.
    explicit DecoderParse(const uint8_t* frame)
    {
        // The reader covers only this frame's declared length.
        CBitstreamReader reader(frame, FrameLength(frame));
        int64_t start = 0;
        adts_header_search(reader, state.adts_header, start);
        state.stream_format = STREAM_FORMAT_ADTS;
        state.crc_active = state.adts_header.protection_absent == 0;
        state.frame = FrameConfig{state.adts_header.profile + 1, state.adts_header.sampling_frequency_index,
                                  sampling_rate_of_index(state.adts_header.sampling_frequency_index),
                                  state.adts_header.channel_configuration, true};
        decoder.init_callbacks(nullptr);
        // Clearing the last error first means failure holds only this frame's reason.
        CAACBaseReporter::clear_last_error();
        result = decoder.decode_block(reader);
        failure = CAACBaseReporter::last_error();
    }
};

// Collects top-level groups, meaning depth-1 names ending in "()", but leaves out
// byte_alignment().
std::vector<std::string> ElementGroups(const Trace& t)
{
    std::vector<std::string> groups;
    for (const Node& n : t.nodes)
        if (n.depth == 1 && n.name.size() > 2 && n.name.substr(n.name.size() - 2) == "()" && n.name != "byte_alignment()")
            groups.push_back(n.name);
    return groups;
}

// The values of one field name in trace order.
std::vector<std::string> Values(const Trace& t, const std::string& name)
{
    std::vector<std::string> values;
    for (const Node& n : t.nodes)
        if (n.name == name) values.push_back(n.value.substr(0, n.value.find(' ')));
    return values;
}

// Children inside their parent, siblings in order without overlap, all inside the frame.
void ExpectNestedRanges(const Trace& t, int64_t frame_bits)
{
    // open holds the ancestors of the current node, indexed by depth, and sibling_end holds the
    // end of the previous sibling at each depth.
    std::vector<const Node*> open;
    std::vector<int64_t> sibling_end(64, 0);
    for (const Node& n : t.nodes) {
        // Depth stays below 63 so that depth + 1 still indexes the 64 entries of sibling_end.
        ASSERT_LT(n.depth, 63);
        // Resizing to the node's depth drops ancestors whose ranges have closed.
        open.resize(size_t(n.depth));
        EXPECT_GE(n.bit, 0) << n.name;
        EXPECT_LE(n.bit + n.bits, frame_bits) << n.name;
        // Zero-length parents and "error" nodes are exempt from containment.
        if (!open.empty() && open.back()->bits > 0 && n.name != "error") {
            EXPECT_GE(n.bit, open.back()->bit) << n.name;
            EXPECT_LE(n.bit + n.bits, open.back()->bit + open.back()->bits) << n.name;
        }
        // A node spanning exactly its parent's range is a summary and is not checked against its
        // siblings.
        const bool summary = !open.empty() && n.bit == open.back()->bit && n.bits == open.back()->bits;
        if (!summary) {
            EXPECT_GE(n.bit, sibling_end[size_t(n.depth)]) << n.name;
            sibling_end[size_t(n.depth)] = n.bit + n.bits;
        }
        // Starting a node resets the next depth, so its children are checked from its own start.
        sibling_end[size_t(n.depth) + 1] = n.bit;
        open.push_back(&n);
    }
}

struct KindCase {
    const char* fixture;
    int frame;
    std::vector<std::string> elements;
    // Each pair names a field and one value that must appear among that field's traced values.
    std::map<std::string, std::string> present; // a field and one of its values
};

class SyntaxTraceKinds : public ::testing::TestWithParam<KindCase> {};

} // namespace

TEST_P(SyntaxTraceKinds, ElementsAndFieldsMatchTheDecodersParse)
{
    const KindCase& c = GetParam();
    const Bytes stream = Fixture(c.fixture);
    ASSERT_FALSE(stream.empty()) << c.fixture;
    const size_t offset = FrameOffset(stream, c.frame);
    const Trace t = TraceFrame(stream, offset);
    ASSERT_EQ(t.result, 0) << t.failure;
    EXPECT_EQ(ElementGroups(t), c.elements);
    for (const auto& [name, value] : c.present) {
        const std::vector<std::string> values = Values(t, name);
        EXPECT_NE(std::find(values.begin(), values.end(), value), values.end()) << name << " " << value;
    }
    // The frame size in bits is 8 × frame_length.
    ExpectNestedRanges(t, 8 * FrameLength(stream.data() + offset));

    DecoderParse parse(stream.data() + offset);
    ASSERT_EQ(parse.result, 0) << parse.failure;
    std::vector<std::string> gains, sequences, max_sfb, tns, pulses;
    const std::vector<std::string> common_window = Values(t, "common_window");
    size_t pairs = 0;
    // Builds the expected field values from the decoder's slots, in element and channel order,
    // matching trace order.
    for (int e = 0; e < parse.decoder.block_element_count(); ++e) {
        const BlockElement& element = parse.decoder.block_element(e);
        for (int ch = 0; ch < element.channels; ++ch) {
            const ChannelSlot& slot = parse.decoder.slot(element.first_slot + ch);
            gains.push_back(std::to_string(slot.global_gain));
            pulses.push_back(std::to_string(int(slot.pulse_data_present)));
            // tns_data_present is expected as 1 only when the channel has TNS data that is
            // present.
            tns.push_back(std::to_string(int(slot.channel->tns && slot.channel->tns->present)));
            // With a common window the pair's ics_info is traced once.
            if (element.type == 1 && ch == 1 && common_window.at(pairs++) == "1") continue;
            sequences.push_back(std::to_string(slot.channel->window_sequence));
            max_sfb.push_back(std::to_string(slot.channel->max_sfb));
        }
    }
    EXPECT_EQ(Values(t, "global_gain"), gains);
    EXPECT_EQ(Values(t, "window_sequence"), sequences);
    EXPECT_EQ(Values(t, "max_sfb"), max_sfb);
    EXPECT_EQ(Values(t, "tns_data_present"), tns);
    EXPECT_EQ(Values(t, "pulse_data_present"), pulses);
    const int32_t* counts = parse.decoder.element_counts();
    // Each counted element has one id_syn_ele, and the trace holds one more beyond these counted
    // types.
    EXPECT_EQ(int(Values(t, "id_syn_ele").size()),
              counts[ELEMENT_SCE] + counts[ELEMENT_CPE] + counts[ELEMENT_LFE] + counts[ELEMENT_DSE] +
                  counts[ELEMENT_PCE] + counts[ELEMENT_FIL] + 1);
}

// The frame index picks which frame of each fixture is traced.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SyntaxTraceKinds,
    ::testing::Values(
        KindCase{"decoder/trace_lc_mono.aac", 0, {"fill_element()", "single_channel_element()"},
                 {{"window_sequence", "1"}}},
        KindCase{"decoder/trace_lc_stereo_short_ms_tns.aac", 1, {"channel_pair_element()"},
                 {{"window_sequence", "2"}, {"scale_factor_grouping", "0110110"}, {"ms_mask_present", "1"},
                  {"tns_data_present", "1"}, {"n_filt[3]", "1"}, {"order", "7"}}},
        KindCase{"decoder/trace_main_prediction.aac", 0, {"fill_element()", "single_channel_element()"},
                 {{"predictor_data_present", "1"}, {"prediction_used", "0000000000111111111111111111110000000100"}}},
        KindCase{"decoder/trace_lc_51_lfe.aac", 0,
                 {"fill_element()", "single_channel_element()", "channel_pair_element()", "channel_pair_element()",
                  "lfe_channel_element()"},
                 {}},
        KindCase{"decoder/lc_51_pce_48k_3frames.aac", 0,
                 {"program_config_element()", "fill_element()", "channel_pair_element()", "single_channel_element()",
                  "single_channel_element()", "channel_pair_element()"},
                 {{"num_front_channel_elements", "2"}, {"back_element_is_cpe[0]", "1"}}},
        KindCase{"he/he_v1_stereo_22k_32k_head.aac", 3, {"channel_pair_element()", "fill_element()"},
                 {{"extension_type", "13"}, {"bs_header_flag", "0"}, {"bs_coupling", "0"}}},
        KindCase{"he/he_v2_stereo_32k_16k_head.aac", 5, {"single_channel_element()", "fill_element()"},
                 {{"extension_type", "13"}, {"bs_extension_id", "2"}}},
        KindCase{"decoder/trace_lc_stereo_short_ms_tns.aac", 0, {"fill_element()", "channel_pair_element()"},
                 {{"extension_type", "0"}}}));

TEST(SyntaxTrace, PsDataAndTheSbrHeaderOfAnEarlierFrame)
{
    const Bytes stream = Fixture("he/he_v2_stereo_32k_16k_head.aac");
    // Frame 5 depends on the earlier frames passed as context.
    const Trace t = TraceFrame(stream, FrameOffset(stream, 5));
    ASSERT_EQ(t.result, 0) << t.failure;
    bool ps = false;
    for (const Node& n : t.nodes) ps = ps || n.name == "ps_data()";
    EXPECT_TRUE(ps);
    EXPECT_TRUE(Values(t, "sbr_data()").empty()) << "the header of an earlier frame lets sbr_data() be read";
}

TEST(SyntaxTrace, DataStreamElementShowsItsBytes)
{
    BlockBuilder b;
    // Three bits of element id 0 and four bits of tag 0 start the single channel element.
    b.put(0, 3).put(0, 4).empty_ics();                        // SCE
    b.put(4, 3).put(3, 4).put(1, 1).put(4, 8);                // DSE, tag 3, aligned, 4 bytes
    while (b.bits() % 8 != 0) b.put(0, 1);
    // 56 is the bit size of the 7-byte header written before the block, so aligned is the data
    // bytes' offset within the whole frame.
    const int aligned = 56 + b.bits();
    b.put(0x01020304, 32).end();
    Bytes frame = {0xFF, 0xF1, 0x50, 0x40, 0, 0, 0xFC};
    frame.insert(frame.end(), b.bytes().begin(), b.bytes().end());
    const size_t length = frame.size();
    // Writes the 13-bit frame length into bytes 3 to 5, the same bits FrameLength reads.
    frame[3] |= uint8_t(length >> 11);
    frame[4] = uint8_t(length >> 3);
    frame[5] = uint8_t((length & 7) << 5) | 0x1F;

    const Trace t = TraceFrame(frame, 0);
    ASSERT_EQ(t.result, 0) << t.failure;
    EXPECT_EQ(ElementGroups(t), (std::vector<std::string>{"single_channel_element()", "data_stream_element()"}));
    EXPECT_EQ(Values(t, "element_instance_tag"), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(Values(t, "count"), std::vector<std::string>{"4"});
    const auto bytes = std::find_if(t.nodes.begin(), t.nodes.end(), [](const Node& n) { return n.name == "data_stream_byte"; });
    ASSERT_NE(bytes, t.nodes.end());
    EXPECT_EQ(bytes->value, "01 02 03 04");
    EXPECT_EQ(bytes->bit, aligned);
    EXPECT_EQ(bytes->bits, 32);
}

TEST(SyntaxTrace, DamagedFrameShowsItsFieldsUpToTheFailureAndTheDecodersReason)
{
    const Bytes frame = Fixture("decoder/trace_damaged_pulse_short.aac");
    const Trace t = TraceFrame(frame, 0);
    const DecoderParse parse(frame.data());
    EXPECT_EQ(parse.failure, "Pulse data present for short windows");
    EXPECT_EQ(t.result, parse.result);
    EXPECT_EQ(t.failure, parse.failure);
    ASSERT_FALSE(t.nodes.empty());
    const Node& last = t.nodes.back();
    EXPECT_EQ(last.name, "error");
    EXPECT_EQ(last.value, parse.failure);
    EXPECT_EQ(Values(t, "pulse_data_present").back(), "1");
    // The error covers what was not read: from where the parse stopped to the frame's end.
    EXPECT_EQ(last.bit + last.bits, 8 * int64_t(frame.size()));
}

TEST(SyntaxTrace, FramesThatCannotBeTracedSayWhy)
{
    const Bytes stream = Fixture("decoder/trace_lc_mono.aac");
    const Bytes cut(stream.begin(), stream.begin() + 100);
    // The frame declares 251 bytes but only 100 are given.
    EXPECT_EQ(TraceFrame(cut, 0).failure, "The frame runs past the end of the data (100 of 251 bytes)");
    const Bytes junk(64, 0x55);
    EXPECT_EQ(TraceFrame(junk, 0).failure, "No ADTS header at the start of the frame");

    AACin_Audio_stream* s = stream_open(nullptr, nullptr);
    TraceFrameRecord record{};
    // A record one byte too small, and a null record, are both rejected with MELIORA_ERR_INVALID.
    EXPECT_EQ(s->control(s, 0, CTRL_TRACE_FRAME, &record, int32_t(sizeof record) - 1), MELIORA_ERR_INVALID);
    EXPECT_EQ(s->control(s, 0, CTRL_TRACE_FRAME, nullptr, int32_t(sizeof record)), MELIORA_ERR_INVALID);
    s->release(s);
}

TEST(SyntaxTrace, NoFieldStandsPastTheFrameEnd)
{
    // CRC-protected, four raw data blocks declared, the frame ending with the first block: the
    // block's crc_check would lie past the end.
    const Bytes frame = {0xFF, 0xF8, 0x00, 0x24, 0x05, 0xC0, 0x0F, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0xFF, 0x00, 0x2C, 0x19, 0x45, 0x82, 0x31, 0xA2, 0x83, 0x06, 0x0C, 0x1C};
    const Trace t = TraceFrame(frame, 0);
    EXPECT_EQ(t.failure, "Raw data block runs past the end of the frame");
    for (const Node& n : t.nodes)
        EXPECT_LE(n.bit + n.bits, 8 * int64_t(frame.size())) << n.name;
    // The crc_check that would lie past the end is not reported at all.
    EXPECT_EQ(Values(t, "crc_check"), std::vector<std::string>{});
}
