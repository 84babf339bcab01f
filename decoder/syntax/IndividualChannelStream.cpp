#include <memory>
#include <new>

#include "input/CBitstreamReader.h"
#include "stream/DecodingState.h"
#include "syntax/CAACDecoder.h"
#include "syntax/ElementParsers.h"
#include "syntax/SyntaxCodes.h"

namespace element_parsers {

int parse_individual_channel_stream(CBitstreamReader& reader, const FrameConfig& frame, ChannelSlot& slot,
                                    bool common_window)
{
    CChannel& channel = *slot.channel;
    slot.global_gain = static_cast<int>(reader.read_bits(8));
    int rc;
    if (!common_window && (rc = parse_ics_info(reader, frame, channel, nullptr)) != kParsed) return rc;
    if ((rc = parse_section_data(reader, channel)) != kParsed) return rc;
    if ((rc = parse_scale_factor_data(reader, channel, slot.global_gain)) != kParsed) return rc;

    slot.pulse_data_present = reader.read_bit() != 0;
    if (slot.pulse_data_present && (rc = parse_pulse_data(reader, channel, slot)) != kParsed) return rc;

    if (reader.read_bit()) {
        if (!channel.tns) channel.tns.reset(new (std::nothrow) TnsData());
        if (!channel.tns) return syntax_fail(kErrAllocation, "Cannot allocate TNS storage");
        channel.tns->present = true;
        if ((rc = parse_tns_data(reader, frame, channel)) != kParsed) return rc;
    } else if (channel.tns) {
        channel.tns->present = false;
    }

    slot.gain_control_data_present = reader.read_bit() != 0;
    if (slot.gain_control_data_present) return syntax_fail(kErrUnsupported, "Gain control is not supported");
    if (reader.overrun()) return kErrSyntax;

    if ((rc = parse_spectral_data(reader, channel, slot.coefficients)) != kParsed) return rc;
    if (slot.pulse_data_present) return apply_pulse_data(channel, slot);
    return kParsed;
}

} // namespace element_parsers
