/*
 * Decodes one channel's individual_channel_stream in bitstream order: global gain, ics_info unless
 * it is shared, section data, scale factors, pulse data, TNS, gain control and then spectral data.
 * Each step's failure code is returned at once, and trace summaries record each step's bit span
 * together with whether it succeeded. Pulses are applied only after spectral decoding, because
 * that step clears and then fills the coefficients they modify.
 */
#include <memory>
#include <new>

#include "input/CBitstreamReader.h"
#include "input/DecodingState.h"
#include "input/SyntaxTrace.h"
#include "syntax/CAACDecoder.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"
#include "syntax/SyntaxSummaries.h"

namespace element_parsers {

int parse_individual_channel_stream(CBitstreamReader& reader, const FrameConfig& frame, ChannelSlot& slot,
                                    bool common_window)
{
    CChannel& channel = *slot.channel;
    syntax_trace::open(reader, "individual_channel_stream()");
    slot.global_gain = static_cast<int>(reader.read_bits(8));
    syntax_trace::field(reader, "global_gain", slot.global_gain, 8);
    int rc;
    // With a common window, ics_info was already read for both channels of the pair, so it is read
    // here only for an independent window.
    if (!common_window && (rc = parse_ics_info(reader, frame, channel, nullptr)) != kParsed) return rc;
    int64_t at = reader.bit_position();
    rc = parse_section_data(reader, channel);
    if (SyntaxTracer* t = reader.tracer()) syntax_summaries::section_data(*t, channel, at, reader.bit_position(), rc == kParsed);
    if (rc != kParsed) return rc;
    at = reader.bit_position();
    rc = parse_scale_factor_data(reader, channel, slot.global_gain);
    if (SyntaxTracer* t = reader.tracer())
        syntax_summaries::scale_factor_data(*t, channel, at, reader.bit_position(), rc == kParsed);
    if (rc != kParsed) return rc;

    slot.pulse_data_present = reader.read_bit() != 0;
    syntax_trace::field(reader, "pulse_data_present", slot.pulse_data_present, 1);
    if (slot.pulse_data_present && (rc = parse_pulse_data(reader, channel, slot)) != kParsed) return rc;

    const bool tns_data_present = reader.read_bit() != 0;
    syntax_trace::field(reader, "tns_data_present", tns_data_present, 1);
    if (tns_data_present) {
        // TNS storage is created on first use. Its present flag is cleared when TNS is absent, so
        // data from an earlier frame is not applied.
        if (!channel.tns) channel.tns.reset(new (std::nothrow) TnsData());
        if (!channel.tns) return syntax_fail(kErrAllocation, "Cannot allocate TNS storage");
        channel.tns->present = true;
        if ((rc = parse_tns_data(reader, frame, channel)) != kParsed) return rc;
    } else if (channel.tns) {
        channel.tns->present = false;
    }

    slot.gain_control_data_present = reader.read_bit() != 0;
    syntax_trace::field(reader, "gain_control_data_present", slot.gain_control_data_present, 1);
    if (slot.gain_control_data_present) return syntax_fail(kErrUnsupported, "Gain control is not supported");
    // An overrun in the side info stops decoding here, before spectral data are read. The reader
    // stays overrun for the block loop to see.
    if (reader.overrun()) return kErrSyntax;

    at = reader.bit_position();
    rc = parse_spectral_data(reader, channel, slot.coefficients);
    if (SyntaxTracer* t = reader.tracer())
        syntax_summaries::spectral_data(*t, channel, slot.coefficients, at, reader.bit_position(), rc == kParsed);
    if (rc != kParsed) return rc;
    if (slot.pulse_data_present && (rc = apply_pulse_data(channel, slot)) != kParsed) return rc;
    syntax_trace::close(reader);
    return kParsed;
}

} // namespace element_parsers
