/*
 * Splits a buffer into access-unit spans by repeatedly pointing a new CInputManager at the
 * unconsumed tail and asking it for the next unit, with the shared DecodingState telling which
 * framing was found. ADTS units take their size from frame_length counted from the frame's first
 * byte. LATM units end where the reader stopped. Raw data blocks end where block_parser stopped
 * decoding them, after the frame configuration is set from the ADIF PCE or from the set_raw_config
 * values. The loop stops at the first failure or empty unit, and the unconsumed tail is returned
 * in bytes_left.
 */
#include "input/AccessUnitSplitter.h"

#include "input/CGenAudioDecoder.h"
#include "input/CInputManager.h"
#include "input/ConfigChecks.h"
#include "input/DecodingState.h"

AccessUnitSplitter::AccessUnitSplitter(DecodingState& state, CGenAudioDecoder* block_parser)
    : state_(state), block_parser_(block_parser)
{
}

std::vector<AccessUnitSpan> AccessUnitSplitter::split(const uint8_t* data, int64_t length, int64_t& bytes_left)
{
    std::vector<AccessUnitSpan> units;
    CInputManager input(&state_);
    // Each call builds a new CInputManager, so the LATM configuration given through hand_over_latm
    // must be passed on again here.
    if (has_latm_) {
        input.hand_over_latm(latm_);
    }
    int64_t taken = 0;
    while (taken < length) {
        // Reader positions and frame_start are relative to data + taken, and the push_back adds
        // taken back; for example taken 100, start 7, end 400 gives the span {107, 393}, and taken
        // becomes 500.
        input.set_input(data + taken, length - taken);
        if (input.next_access_unit() != MELIORA_OK) {
            break;
        }
        CBitstreamReader& reader = input.reader();
        int64_t start = 0;
        int64_t end = 0;
        // A syncword of 0xFFF in the shared state marks an ADTS unit; measuring from frame_start
        // leaves out any bytes the search passed over before the sync.
        if (state_.adts_header.syncword == 0xFFF) {
            start = input.frame_start();
            end = start + state_.adts_header.frame_length;
        } else if (input.in_latm()) {
            end = reader.bytes_used();
        } else {
            // Raw data block: the ADIF header, if one was just read, belongs to no unit.
            start = reader.bytes_used();
            if (block_parser_ == nullptr) {
                end = length - taken;
            } else {
                set_raw_frame_config(input.adif_pce());
                const int result = block_parser_->decode_block(reader);
                // A positive result or an overrun means the block could not be completed within
                // the remaining bytes, so it is left in bytes_left.
                if (result > 0 || reader.overrun()) {
                    break;
                }
                end = reader.bytes_used();
            }
        }
        // An end of zero would make no progress, so the loop stops instead of repeating the same
        // position.
        if (end <= 0) {
            break;
        }
        units.push_back({taken + start, end - start});
        taken += end;
    }
    bytes_left = length - taken;
    return units;
}

// The ADIF PCE's object_type is stored one higher (a PCE value of 1 gives 2), and
// channel_configuration 0 leaves the layout to that PCE; the stored rate is always the table rate
// of the chosen index.
void AccessUnitSplitter::set_raw_frame_config(const PceRecord& adif_pce)
{
    FrameConfig& frame = state_.frame;
    if (adif_pce.valid) {
        frame.object_type = adif_pce.object_type + 1;
        frame.sampling_frequency_index = adif_pce.sampling_frequency_index;
        frame.channel_configuration = 0;
    } else {
        frame.object_type = object_type_;
        frame.sampling_frequency_index = sampling_index_of_rate(sampling_rate_);
        frame.channel_configuration = channel_configuration_;
    }
    frame.sampling_rate = sampling_rate_of_index(frame.sampling_frequency_index);
}
