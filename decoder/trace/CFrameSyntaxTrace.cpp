/*
 * Traces one ADTS frame into a tree of syntax nodes by running the decoder's block parser with
 * this object attached as its tracer. trace() builds a fresh decoder over state_, primes it by
 * parsing the tail of the context without recording, then clears what priming left and parses the
 * frame with recording on. parse_frame() checks the ADTS header and loads it into state_.
 * parse_blocks() walks the raw data blocks, the alignment and the error checks, and turns any
 * failure into an error node through fail(). SBR payloads met while decoding come back through
 * sbr_payload(), which feeds them in block order to per-slot SBR parsers whose state lasts across
 * frames.
 */
#include "trace/CFrameSyntaxTrace.h"

#include <algorithm>
#include <new>

#include "input/AdtsHeader.h"
#include "input/CBitstreamReader.h"
#include "input/ConfigChecks.h"
#include "syntax/CAACDecoder.h"
#include "syntax/SyntaxCodes.h"

namespace {

constexpr int kCpe = 1;
constexpr int64_t kAdtsHeaderBytes = 7;

uint32_t header_word(const uint8_t* p)
{
    // The first four header bytes as one big-endian word, the form adts_plausible() checks.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// frame_length of a plausible ADTS header at p (7 bytes there), else 0.
int64_t frame_length_at(const uint8_t* p)
{
    if (!adts_plausible(header_word(p))) return 0;
    // frame_length is 13 bits: the low 2 bits of byte 3, all of byte 4 and the top 3 bits of byte
    // 5. Bytes 0x01, 0x02, 0x40 give (1 << 11) | (2 << 3) | 2 = 2066.
    return (int64_t{p[3] & 3} << 11) | (int64_t{p[4]} << 3) | (p[5] >> 5);
}

} // namespace

CFrameSyntaxTrace::CFrameSyntaxTrace() = default;

CFrameSyntaxTrace::~CFrameSyntaxTrace() = default;

int CFrameSyntaxTrace::trace(const uint8_t* context, int32_t context_length, const uint8_t* frame, int32_t length)
{
    clear();
    failure_.clear();
    // A new decoder on each call, but the SBR parsers in sbr_ are not reset here and carry over.
    decoder_.reset(new (std::nothrow) CAACDecoder(&state_));
    if (!decoder_) return fail(kErrAllocation, "Cannot allocate the decoder", 0, 0);
    decoder_->init_callbacks(nullptr);
    state_.stream_format = STREAM_FORMAT_ADTS;
    state_.check_sbr_syntax = true;
    if (context != nullptr && context_length > 0) prime(context, context_length);
    // Priming may leave nodes or a failure behind; only the traced frame's own are kept.
    clear();
    failure_.clear();
    set_recording(true);
    return parse_frame(frame, length);
}

// Parses, unrecorded, the last frames of the chain of frames that ends exactly where the context
// ends: enough of them to hold the SBR header an encoder repeats every few frames.
void CFrameSyntaxTrace::prime(const uint8_t* context, int32_t length)
{
    constexpr size_t kPrimingFrames = 16;
    set_recording(false);
    // reaches[p]: a chain of frames from p ends exactly at the end (worked out from the end, so each
    // position is judged once).
    std::vector<uint8_t> reaches(static_cast<size_t>(length) + 1, 0);
    reaches[static_cast<size_t>(length)] = 1;
    // Positions less than a header's length from the end cannot start a frame and stay 0; a step
    // under 7 bytes (0 when there is no header) or one that runs past the end breaks the chain.
    for (int64_t p = length - kAdtsHeaderBytes; p >= 0; --p) {
        const int64_t step = frame_length_at(context + p);
        reaches[static_cast<size_t>(p)] = step >= kAdtsHeaderBytes && p + step <= length && reaches[static_cast<size_t>(p + step)];
    }
    std::vector<int64_t> chain;
    int64_t p = 0;
    while (p < length && !reaches[static_cast<size_t>(p)]) ++p;
    // Bytes before the first position that chains to the end, such as a cut-off frame, are
    // skipped. From there each step lands on another reaching position, so the walk stops exactly
    // at length. Example: 40 stray bytes, then frames of 100 and 200 bytes in 340 bytes, give the
    // chain 40, 140.
    for (; p < length; p += frame_length_at(context + p)) chain.push_back(p);
    // Only the last 16 frames are parsed: with 20 in the chain, first is 4. Their results are not
    // checked.
    const size_t first = chain.size() > kPrimingFrames ? chain.size() - kPrimingFrames : 0;
    for (size_t i = first; i < chain.size(); ++i)
        parse_frame(context + chain[i], static_cast<int32_t>(frame_length_at(context + chain[i])));
}

int CFrameSyntaxTrace::fail(int code, const std::string& reason, int64_t bit, int64_t frame_bits)
{
    failure_ = reason;
    // Whatever a failed read left past the frame's end is not part of the frame.
    if (frame_bits > 0) cut_at(frame_bits);
    // The error node spans from where reading stopped to the frame's end, or has no length when
    // reading stopped at or past the end.
    if (recording()) text("error", reason, bit, frame_bits > bit ? frame_bits - bit : 0);
    return code;
}

int CFrameSyntaxTrace::parse_frame(const uint8_t* frame, int32_t length)
{
    // 0xFF followed by a high nibble of 0xF is the 12-bit ADTS syncword.
    if (frame == nullptr || length < kAdtsHeaderBytes || frame[0] != 0xFF || (frame[1] & 0xF0) != 0xF0)
        return fail(kErrSyntax, "No ADTS header at the start of the frame", 0, 0);
    if (!adts_plausible(header_word(frame)))
        return fail(kErrSyntax, "The decoder takes no frame with this header (layer, profile or sampling_frequency_index)", 0, 0);
    const int64_t declared = frame_length_at(frame);
    // The reader gets only the declared bytes, so any data after the frame stays unread.
    if (declared > length)
        return fail(kErrSyntax, "The frame runs past the end of the data (" + std::to_string(length) + " of " +
                                    std::to_string(declared) + " bytes)", 0, 0);
    CBitstreamReader reader(frame, declared);
    AdtsHeaderRecord header{};
    int64_t start = -1;
    // A header found anywhere but at bit 0 also counts as unusable.
    if (adts_header_search(reader, header, start) != MELIORA_OK || start != 0)
        return fail(kErrSyntax, "The ADTS header is not usable (frame_length " + std::to_string(declared) + ")", 0, 0);

    state_.adts_header = header;
    state_.crc_active = header.protection_absent == 0;
    FrameConfig& config = state_.frame;
    // ADTS carries the audio object type minus one.
    config.object_type = header.profile + 1;
    config.sampling_frequency_index = header.sampling_frequency_index;
    config.sampling_rate = sampling_rate_of_index(header.sampling_frequency_index);
    config.channel_configuration = header.channel_configuration;
    config.strict = true;
    reader.set_tracer(this);
    // Every later position is counted in bits from the frame's first byte.
    return parse_blocks(reader, 8 * declared);
}

int CFrameSyntaxTrace::parse_blocks(CBitstreamReader& reader, int64_t frame_bits)
{
    const int blocks = state_.adts_header.number_of_raw_data_blocks_in_frame + 1;
    // Error-check groups appear only in frames with more than one block.
    const bool checks = blocks > 1;
    const bool is_protected = state_.adts_header.protection_absent == 0;
    for (int b = 0; b < blocks; ++b) {
        // Only the first block of a frame is checked against the CRC, as in decoding.
        if (b > 0) state_.crc_active = false;
        // The SBR payloads of each block are matched to parsers starting again from the first.
        sbr_index_ = 0;
        open("raw_data_block()", reader.bit_position());
        CAACBaseReporter::clear_last_error();
        int rc = decoder_->decode_block(reader);
        std::string reason = CAACBaseReporter::last_error();
        if (reason.empty()) reason = "The raw data block could not be decoded";
        // A positive code with an overrun reader, or a clean parse that ended past frame_bits, is
        // reported as reading past the frame end.
        if ((rc > 0 && reader.overrun()) || (rc == kParsed && reader.bit_position() > frame_bits)) {
            rc = kErrSyntax;
            reason = kPastFrameEndText;
        }
        if (rc != kParsed) {
            // Nested groups are closed at the reader's position, leaving raw_data_block() open so
            // the error node lands inside it; then that group is closed at the frame end. Negative
            // decoder codes pass through, and any other code becomes kErrSyntax.
            const int64_t at = std::min(reader.bit_position(), frame_bits);
            close_to(1, reader.bit_position());
            const int code = fail(rc < 0 ? rc : kErrSyntax, reason, at, frame_bits);
            close_to(0, frame_bits);
            return code;
        }
        const int64_t unaligned = reader.bit_position();
        // Pads to the next byte. At bit 1003, 1003 & 7 = 3, so 5 bits are skipped, reaching 1008;
        // at 1008 nothing is skipped.
        reader.skip_bits_no_crc((8 - (unaligned & 7)) & 7);
        if (reader.bit_position() > unaligned) text("byte_alignment()", "", unaligned, reader.bit_position() - unaligned);
        close(reader.bit_position());
        if (!checks) continue;
        open("adts_raw_data_block_error_check()", reader.bit_position());
        if (is_protected) {
            // Read only when the header announces protection; otherwise the group stays empty.
            const uint32_t crc = reader.read_bits(16);
            field("crc_check", crc, nullptr, reader.bit_position() - 16, 16);
        }
        close(reader.bit_position());
        if (reader.bit_position() > frame_bits) return fail(kErrSyntax, kPastFrameEndText, frame_bits, frame_bits);
    }
    // Bytes the blocks left unread are reported in whole bytes but are not an error.
    if (reader.bit_position() < frame_bits)
        text("trailing_bytes", std::to_string((frame_bits - reader.bit_position()) / 8) + " bytes not read",
             reader.bit_position(), frame_bits - reader.bit_position());
    return kParsed;
}

CFrameSyntaxTrace::SbrParse* CFrameSyntaxTrace::sbr_parse(int channels)
{
    // One parser per SBR payload of the block, in order, as the decoder keeps one per channel slot.
    if (sbr_index_ >= sbr_.size()) sbr_.resize(sbr_index_ + 1);
    SbrParse& parse = sbr_[sbr_index_++];
    // SBR output runs at twice the core rate, for example 48000 for a 24000 core.
    const int output_rate = 2 * state_.frame.sampling_rate;
    // A parser is kept while the rate and channel count match, so its state carries from frame to
    // frame, priming included. Otherwise the parser and a two-entry channel state are replaced,
    // which drops that state.
    if (!parse.parser || parse.parser->output_rate() != output_rate || parse.parser->core_channels() != channels) {
        parse.parser.reset(new (std::nothrow) CSbrFrameParser(output_rate, channels));
        parse.state.reset(new (std::nothrow) sbr::ChannelState[2]);
        // When allocation fails, the caller skips the payload and adds no node.
        if (!parse.parser || !parse.state) return nullptr;
    }
    return &parse;
}

void CFrameSyntaxTrace::sbr_payload(const SbrPayloadRecord& payload, int64_t bit)
{
    // A channel pair element's payload covers two channels; any other element covers one.
    SbrParse* parse = sbr_parse(payload.element_type == kCpe ? 2 : 1);
    if (parse == nullptr) return;
    SbrPayloadView view;
    view.element_type = payload.element_type;
    view.extension_type = payload.extension_type;
    view.count = payload.count;
    view.bytes = payload.bytes;
    // Payload bit 4 is the first bit after extension_type.
    open("sbr_extension_data()", bit);
    // The tracer is passed only while recording, so priming still advances the SBR state without
    // adding nodes; bit - 4 is where the payload bytes begin.
    const CSbrFrameParser::Result result = parse->parser->parse(view, parse->state.get(), recording() ? this : nullptr, bit - 4);
    const char* reason = CSbrFrameParser::reason(result);
    // A non-empty reason from the parser becomes the group's value.
    if (reason[0] != '\0') describe(reason);
    // The group ends with the payload's last byte, count bytes on from bit - 4.
    close(bit + 8 * int64_t{payload.count} - 4);
}
