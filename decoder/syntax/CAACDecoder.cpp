/*
 * Parses one raw data block at a time into channel slots, then turns their quantised data into
 * spectra and hands the channels out one by one. Slots are made on first need and kept, so channel
 * objects carry state across blocks, while slots_used_ restarts at zero each block and elements
 * take slots in order of appearance. ADTS CRC regions are opened and closed around each element,
 * and SBR payloads found in fill elements are tied to the preceding channel element, to be checked
 * after the block. Callers run decode_block, then dequantize, then next_output_channel until it
 * returns null.
 */
#include "syntax/CAACDecoder.h"

#include <cstring>
#include <new>

#include "dsp/CFilterBank.h"
#include "dsp/InverseQuantizer.h"
#include "input/CBitstreamReader.h"
#include "input/DecodingState.h"
#include "input/ProgramConfigElement.h"
#include "input/SyntaxTrace.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"
#include "syntax/SyntaxNames.h"
#include "syntax/SyntaxSummaries.h"

namespace {

enum ElementId : int { kSce = 0, kCpe = 1, kCce = 2, kLfe = 3, kDse = 4, kPce = 5, kFil = 6, kEnd = 7 };

// Bit counts of the two CRC regions of an element: the start of the element, then the second
// channel of a pair.
constexpr int kCrcFirstBits = 192;
constexpr int kCrcSecondBits = 128;
// SBR counts as present only when the core sampling rate is at most this.
constexpr int kMaxSbrCoreRate = 24000;
constexpr const char* kCrcText = "Bitstream error: incorrect CRC.";

} // namespace

CAACDecoder::CAACDecoder(DecodingState* state)
    : state_(state)
{
}

CAACDecoder::~CAACDecoder() = default;

// A slot taken in this block gets its SBR record cleared, so a payload from the previous block
// never attaches to a new element. Consecutive calls return consecutive indices, which decode_pair
// relies on for slot and slot + 1.
int CAACDecoder::take_slot()
{
    // More bytes would not help a block that needs more channels than there are slots or memory.
    if (slots_used_ >= kMaxSlots) {
        slot_failure_ = syntax_fail(kErrUnsupported, "More than 64 channels in one raw data block");
        return -1;
    }
    // A new slot is built only when every made slot is in use; on failure the unique_ptr frees
    // what was made and slots_made_ stays unchanged.
    if (slots_used_ == slots_made_) {
        std::unique_ptr<ChannelSlot> slot(new (std::nothrow) ChannelSlot());
        if (slot) slot->channel.reset(new (std::nothrow) CChannel());
        if (!slot || !slot->channel || !slot->channel->allocate()) {
            report_error("Cannot allocate new audio channel");
            slot_failure_ = syntax_fail(kErrAllocation, "Cannot allocate new audio channel");
            return -1;
        }
        slots_[slots_made_++] = std::move(slot);
    }
    slots_[slots_used_]->channel->sbr.clear();
    return slots_used_++;
}

int CAACDecoder::decode_single(CBitstreamReader& reader, int slot, int role)
{
    const uint32_t tag = reader.read_bits(4);  // elements go to slots in order of appearance
    syntax_trace::field(reader, "element_instance_tag", tag, 4);
    slots_[slot]->channel->role = role;
    return element_parsers::parse_individual_channel_stream(reader, state_->frame, *slots_[slot], false);
}

int CAACDecoder::decode_pair(CBitstreamReader& reader, int slot)
{
    ChannelSlot& first_slot = *slots_[slot];
    ChannelSlot& second_slot = *slots_[slot + 1];
    CChannel& first = *first_slot.channel;
    CChannel& second = *second_slot.channel;
    syntax_trace::field(reader, "element_instance_tag", reader.read_bits(4), 4);
    const bool common_window = reader.read_bit() != 0;
    syntax_trace::field(reader, "common_window", common_window, 1);
    first.role = CChannel::kPairFirst;
    second.role = CChannel::kPairSecond;
    // The mid/side storage is made once per first channel and kept; ms_mask_present is cleared for
    // every pair, so a pair without a common window uses no mask.
    if (!first.ms) first.ms.reset(new (std::nothrow) MsData());
    if (!first.ms) return syntax_fail(kErrAllocation, "Cannot allocate storage for joint coding data");
    MsData& ms = *first.ms;
    ms.ms_mask_present = 0;

    int rc;
    if (common_window) {
        if ((rc = element_parsers::parse_ics_info(reader, state_->frame, first, &second)) != kParsed) return rc;
        ms.ms_mask_present = static_cast<int>(reader.read_bits(2));
        syntax_trace::field(reader, "ms_mask_present", ms.ms_mask_present, 2, syntax_names::ms_mask_present);
        if (ms.ms_mask_present == 3) return syntax_fail(kErrSyntax, "Mid-side mask reserved value");
        // Value 1 reads one bit per window group and band; one group with max_sfb 10 reads 10
        // bits.
        if (ms.ms_mask_present == 1) {
            const int64_t at = reader.bit_position();
            for (int g = 0; g < first.num_window_groups; ++g)
                for (int sfb = 0; sfb < first.max_sfb; ++sfb) ms.ms_used[g][sfb] = static_cast<uint8_t>(reader.read_bit());
            if (SyntaxTracer* t = reader.tracer()) syntax_summaries::ms_used(*t, first, ms, at, reader.bit_position());
        }
    }
    rc = element_parsers::parse_individual_channel_stream(reader, state_->frame, first_slot, common_window);
    if (rc != kParsed) return rc;

    if (state_->crc_active) {
        // The first region covers 192 bits of the element, reaching into the second channel when
        // the first is shorter; a dry parse feeds those bits, then the second channel gets its own.
        if (reader.crc_active()) {
            const CBitstreamReader::Position position = reader.save();
            const syntax_trace::Silence silence(reader);
            element_parsers::parse_individual_channel_stream(reader, state_->frame, second_slot, common_window);
            reader.restore(position);
            reader.crc_finish();
        }
        reader.crc_start(kCrcSecondBits);
    }
    return element_parsers::parse_individual_channel_stream(reader, state_->frame, second_slot, common_window);
}

// Per-block counters and the state's ancillary and dynamic range data are reset before reading, so
// results never mix two blocks.
int CAACDecoder::decode_block(CBitstreamReader& reader)
{
    iterator_ = 0;
    block_channels_ = 0;
    sbr_present_ = false;
    slots_used_ = 0;
    element_total_ = 0;
    std::memset(element_counts_, 0, sizeof(element_counts_));
    std::memset(&state_->ancillary, 0, sizeof(state_->ancillary));
    std::memset(&state_->dynamic_range, 0, sizeof(state_->dynamic_range));

    const bool latm = state_->stream_format == STREAM_FORMAT_LATM;
    // previous and previous_slot remember the last element, so a fill element can attach its SBR
    // payload to it.
    int previous = -1;
    int previous_slot = -1;
    int id = static_cast<int>(reader.read_bits(3));
    while (id != kEnd) {
        syntax_trace::open_at(reader, syntax_names::element_group(id), reader.bit_position() - 3);
        syntax_trace::field(reader, "id_syn_ele", id, 3, syntax_names::element);
        int rc = kParsed;
        int channels = 0;
        int first_slot = -1;
        switch (id) {
        case kSce:
        case kLfe: {
            if (state_->crc_active) reader.crc_start(kCrcFirstBits);
            first_slot = take_slot();
            if (first_slot < 0) return slot_failure_;
            rc = decode_single(reader, first_slot, id == kSce ? CChannel::kSingle : CChannel::kLfe);
            if (state_->crc_active) reader.crc_finish();
            ++element_counts_[id == kSce ? ELEMENT_SCE : ELEMENT_LFE];
            channels = 1;
            break;
        }
        case kCpe: {
            if (state_->crc_active) reader.crc_start(kCrcFirstBits);
            first_slot = take_slot();
            // The second slot is taken only when the first succeeded, and the two are adjacent.
            if (first_slot < 0 || take_slot() < 0) return slot_failure_;
            rc = decode_pair(reader, first_slot);
            if (state_->crc_active) reader.crc_finish();
            ++element_counts_[ELEMENT_CPE];
            channels = 2;
            break;
        }
        case kCce:
            ++element_counts_[ELEMENT_CCE];
            rc = syntax_fail(kErrUnsupported, "Coupling channel element is not supported");
            break;
        case kDse:
            if (state_->crc_active) reader.crc_start(0);
            rc = element_parsers::parse_data_stream_element(reader, state_->ancillary);
            if (state_->crc_active) reader.crc_finish();
            ++element_counts_[ELEMENT_DSE];
            break;
        case kPce:
            if (state_->crc_active) reader.crc_start(0);
            // Its result is not checked, so a program config element never fails the block by
            // itself.
            parse_program_config_element(reader, state_->pce);
            if (state_->crc_active) reader.crc_finish();
            ++element_counts_[ELEMENT_PCE];
            break;
        case kFil: {
            // Only a fill element directly after an SCE or CPE carries SBR, and for a CPE the
            // payload goes to the pair's first slot; after an LFE, DSE or FIL, sbr is null.
            const bool carrier = (previous == kSce || previous == kCpe) && previous_slot >= 0;
            SbrPayloadRecord* sbr = carrier ? &slots_[previous_slot]->channel->sbr : nullptr;
            rc = element_parsers::parse_fill_element(reader, previous, sbr, state_->dynamic_range);
            if (rc == kParsed && sbr && sbr->count > 0)
                sbr_present_ = state_->frame.sampling_rate <= kMaxSbrCoreRate;
            ++element_counts_[ELEMENT_FIL];
            break;
        }
        default:
            break;
        }

        // Running out inside the excluded channels of dynamic range information is its own failure.
        const bool drc_overrun = id == kFil && rc == kErrInvalid;
        // An overrun means the block was cut short: other formats ask for more bytes, while in
        // LATM it is a syntax failure.
        if (reader.overrun() && !drc_overrun) return latm ? kErrSyntax : kMoreData;
        if (rc != kParsed) {
            // While the format is still unknown, a failing parse sets ADTS and asks for more data
            // instead of failing.
            if (state_->stream_format == STREAM_FORMAT_UNKNOWN) {
                state_->stream_format = STREAM_FORMAT_ADTS;
                return kMoreData;
            }
            return rc;
        }
        syntax_trace::close(reader);
        // Only SCE, CPE and LFE enter the element list; each takes at least one of the 64 slots,
        // so element_total_ stays within the array.
        if (channels > 0) {
            elements_[element_total_++] = BlockElement{id, first_slot, channels};
            block_channels_ += channels;
        }
        previous = id;
        previous_slot = first_slot;
        id = static_cast<int>(reader.read_bits(3));
    }
    syntax_trace::field(reader, "id_syn_ele", id, 3, syntax_names::element);
    if (reader.overrun()) return latm ? kErrSyntax : kMoreData;
    if (block_channels_ == 0) return syntax_fail(kErrSyntax, "Raw data block without a channel element");
    // Compares the CRC accumulated over all regions opened above with the value from the ADTS
    // header; ignore_crc skips the comparison.
    if (state_->crc_active && !state_->ignore_crc &&
        reader.crc() != static_cast<uint16_t>(state_->adts_header.crc_check)) {
        report_error(kCrcText);
        return syntax_fail(kErrSyntax, kCrcText);
    }
    if (state_->check_sbr_syntax && sbr_present_) {
        const int rc = check_sbr_payloads();
        if (rc != kParsed) return rc;
    }
    if (state_->stream_format == STREAM_FORMAT_UNKNOWN) state_->stream_format = STREAM_FORMAT_RAW;
    iterator_ = 0;
    return kParsed;
}

// Each channel element with an SBR payload is checked against the core rate and its channel count,
// using a checker kept in its first slot and made on first need; the first failure ends the check.
int CAACDecoder::check_sbr_payloads()
{
    for (int e = 0; e < element_total_; ++e) {
        const BlockElement& element = elements_[e];
        ChannelSlot& slot = *slots_[element.first_slot];
        const SbrPayloadRecord& record = slot.channel->sbr;
        if (record.count <= 0) continue;
        if (!slot.sbr_check) slot.sbr_check.reset(new (std::nothrow) CSbrSyntaxCheck());
        if (!slot.sbr_check) return syntax_fail(kErrAllocation, "Cannot allocate the SBR syntax check");
        SbrPayloadView view;
        view.element_type = record.element_type;
        view.extension_type = record.extension_type;
        view.count = record.count;
        view.bytes = record.bytes;
        const char* failure = slot.sbr_check->check(view, state_->frame.sampling_rate, element.channels);
        if (failure != nullptr) return syntax_fail(kErrSyntax, failure);
    }
    return kParsed;
}

int CAACDecoder::dequantize()
{
    // Every slot of the block gets a freshly zeroed spectrum, so bands skipped below read as zero.
    for (int s = 0; s < slots_used_; ++s) {
        const ChannelSlot& slot = *slots_[s];
        CChannel& channel = *slot.channel;
        float* spectrum = channel.spectrum();
        std::memset(spectrum, 0, 1024 * sizeof(float));
        const bool short_window = channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE;
        // Eight short windows of 128 lines fill the same 1024 lines as one long window.
        const int window_length = short_window ? 128 : 1024;
        int window = 0;
        for (int g = 0; g < channel.num_window_groups; ++g) {
            for (int w = window; w < window + channel.window_group_length[g]; ++w) {
                const int base = w * window_length;
                for (int sfb = 0; sfb < channel.max_sfb; ++sfb) {
                    const int codebook = channel.sect_cb[g][sfb];
                    // Only codebooks 1 to 11 carry quantised values; zero, noise and intensity
                    // bands stay zero here.
                    if (codebook < 1 || codebook > 11) continue;
                    const int start = base + channel.swb_offset[sfb];
                    const int width = channel.swb_offset[sfb + 1] - channel.swb_offset[sfb];
                    meliora::inverse_quantize(slot.coefficients + start, spectrum + start, width,
                                              channel.scale_factor[g][sfb]);
                }
            }
            window += channel.window_group_length[g];
        }
    }
    return kParsed;
}

CChannel* CAACDecoder::next_output_channel()
{
    // Iteration follows slot order, which is decode order; decode_block and rewind_output_channels
    // reset it to zero.
    if (iterator_ >= slots_used_) return nullptr;
    return slots_[iterator_++]->channel.get();
}

void CAACDecoder::zero_channel_buffers()
{
    // Only slots used by the last block are zeroed; slots made for an earlier, larger block keep
    // their data.
    for (int s = 0; s < slots_used_; ++s) slots_[s]->channel->zero_samples();
}
