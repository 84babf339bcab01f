#pragma once
#include "AdtsFrame.h"

#include <cstdint>

namespace tessaly {

using ::Tadts_fixed_header;
using ::Tadts_frame;

// Decodes the header at data; false (with a diagnostic line) when fewer bytes than it needs are present.
bool parse_adts_frame(const uint8_t* data, int32_t size, Tadts_frame& frame);

// Smallest frame_length a frame with this header can have: the header itself.
int32_t adts_min_frame_length(const Tadts_frame& frame);

// Hz for indices 0 to 11, 0 for any other index.
int32_t get_sampling_frequency(uint32_t sampling_frequency_index);

} // namespace tessaly
