#pragma once
#include "input/StreamConfig.h"

#include <cstdint>

class CBitstreamReader;

// Syncword 0xFFF, layer 0, not MPEG-2 with profile 3, sampling_frequency_index at most 12 (7350 Hz).
constexpr bool adts_plausible(uint32_t word)
{
    return (word & 0xFFF60000u) == 0xFFF00000u && (word & 0x8C000u) != 0x8C000u && (word & 0x3C00u) <= 0x3000u;
}

// Searches the next ADTS header from the reader's (byte-aligned) position. On 0 the reader stands
// after the header and its crc_check, header holds it and frame_start its first byte; the reader's
// CRC holds the protected header bits when protection_absent is 0. 1: more data (reader restored).
int adts_header_search(CBitstreamReader& reader, AdtsHeaderRecord& header, int64_t& frame_start);
