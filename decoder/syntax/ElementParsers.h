#pragma once
#include <cstdint>

#include "meliora.h"

class CBitstreamReader;
class CChannel;
struct ChannelSlot;
struct FrameConfig;
struct SbrPayloadRecord;

// The parsers of the syntactic elements inside a raw data block. Each returns 0 or a negative
// code; the texts of failures go to the last-error text. A reader that ran past its data is
// left overrun, which the block loop checks before the element's own result.
namespace element_parsers {

// Sections, scale factors, pulses, TNS and spectral data of one channel, without ics_info when
// the window is common.
int parse_individual_channel_stream(CBitstreamReader& reader, const FrameConfig& frame, ChannelSlot& slot,
                                    bool common_window);

// ics_info into first; with a common window second takes over the shared fields.
int parse_ics_info(CBitstreamReader& reader, const FrameConfig& frame, CChannel& first, CChannel* second);

int parse_section_data(CBitstreamReader& reader, CChannel& channel);
int parse_scale_factor_data(CBitstreamReader& reader, CChannel& channel, int global_gain);
int parse_spectral_data(CBitstreamReader& reader, const CChannel& channel, int32_t* coefficients);
int parse_pulse_data(CBitstreamReader& reader, const CChannel& channel, ChannelSlot& slot);
int apply_pulse_data(const CChannel& channel, ChannelSlot& slot);
int parse_tns_data(CBitstreamReader& reader, const FrameConfig& frame, CChannel& channel);

// Data stream element; DVB ancillary data go to the record (cleared first).
int parse_data_stream_element(CBitstreamReader& reader, AncillaryDataRecord& ancillary);

// Fill element after the element previous_element; SBR payloads go to sbr (null when the
// previous element has no channel to carry them), dynamic range information to drc.
int parse_fill_element(CBitstreamReader& reader, int previous_element, SbrPayloadRecord* sbr,
                       DynamicRangeRecord& drc);

// Marks the reader overrun (a code word ran past the end of the data).
void mark_overrun(CBitstreamReader& reader);

} // namespace element_parsers
