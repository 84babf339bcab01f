/*
 * Thin wrappers over the shared ADTS header reader and frequency table that add the engine's
 * limits: a logged line when the header cannot be read, and frequencies only up to index 11.
 */
#include "adts_frame.h"

#include "AdtsHeaderReader.h"
#include "LogDebugMessage.h"
#include "SamplingFrequency.h"

namespace tessaly {

bool parse_adts_frame(const uint8_t* data, int32_t size, Tadts_frame& frame)
{
    if (aac::ReadAdtsHeader(data, size, frame))
        return true;
    LogDebugMessage("tsv: Error in parse_adts_frame - insufficient memory.");
    return false;
}

int32_t adts_min_frame_length(const Tadts_frame& frame)
{
    // With protection_absent set the header has no CRC, so the shorter header size is the minimum;
    // otherwise the CRC bytes count too.
    return frame.adts_fixed_header.protection_absent ? aac::AdtsHeaderSize : aac::AdtsHeaderWithCrcSize;
}

int32_t get_sampling_frequency(uint32_t sampling_frequency_index)
{
    // The engine's reports have always stopped at 8000 Hz.
    return aac::SamplingFrequencyOf(sampling_frequency_index, 11);
}

} // namespace tessaly
