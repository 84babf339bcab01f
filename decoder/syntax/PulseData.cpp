/*
 * Reads pulse_data into the slot and later adds the pulse amplitudes to the decoded coefficients;
 * pulses are refused for short windows.
 */
#include "dsp/CFilterBank.h"
#include "input/CBitstreamReader.h"
#include "input/SyntaxTrace.h"
#include "syntax/CAACDecoder.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"

namespace element_parsers {

int parse_pulse_data(CBitstreamReader& reader, const CChannel& channel, ChannelSlot& slot)
{
    if (channel.window_sequence == meliora::EIGHT_SHORT_SEQUENCE)
        return syntax_fail(kErrSyntax, "Pulse data present for short windows");
    syntax_trace::open(reader, "pulse_data()");
    slot.number_pulse = static_cast<int>(reader.read_bits(2));
    syntax_trace::field(reader, "number_pulse", slot.number_pulse, 2);
    slot.pulse_start_sfb = static_cast<int>(reader.read_bits(6));
    syntax_trace::field(reader, "pulse_start_sfb", slot.pulse_start_sfb, 6);
    // number_pulse is one less than the pulse count, so two bits give between one and four pulses.
    for (int i = 0; i <= slot.number_pulse; ++i) {
        slot.pulse_offset[i] = static_cast<int>(reader.read_bits(5));
        syntax_trace::field_at(reader, "pulse_offset", i, slot.pulse_offset[i], 5);
        slot.pulse_amp[i] = static_cast<int>(reader.read_bits(4));
        syntax_trace::field_at(reader, "pulse_amp", i, slot.pulse_amp[i], 4);
    }
    syntax_trace::close(reader);
    return kParsed;
}

int apply_pulse_data(const CChannel& channel, ChannelSlot& slot)
{
    if (slot.pulse_start_sfb > channel.num_swb) return syntax_fail(kErrSyntax, "Illegal pulse data");
    // Positions accumulate from the start band's offset, with each offset relative to the previous
    // pulse; for example a band offset of 100 with offsets 3 and 5 gives positions 103 and 108.
    int position = channel.swb_offset[slot.pulse_start_sfb];
    for (int i = 0; i <= slot.number_pulse; ++i) {
        position += slot.pulse_offset[i];
        if (position > 1023) return syntax_fail(kErrSyntax, "Illegal pulse data");
        int32_t& q = slot.coefficients[position];
        // The amplitude is added away from zero and zero counts as positive; for example -2 with
        // amplitude 3 becomes -5.
        q = q < 0 ? q - slot.pulse_amp[i] : q + slot.pulse_amp[i];
    }
    return kParsed;
}

} // namespace element_parsers
