#pragma once
#include "AdtsSyncRule.h"
#include "input/StreamConfig.h"

#include <cstdint>

class CBitstreamReader;

// The probe's rule on the first three bytes of a 32-bit word: syncword, layer 0, not MPEG-2 with
// profile 3, sampling_frequency_index at most 12 (7350 Hz).
constexpr bool adts_plausible(uint32_t word)
{
    const uint8_t bytes[3] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8)};
    return aac::MatchesAdtsSync(bytes, 3, aac::ProbeSyncRule);
}

// Searches the next ADTS header from the reader's (byte-aligned) position. On 0 the reader stands
// after the header and its crc_check, header holds it and frame_start its first byte; the reader's
// CRC holds the protected header bits when protection_absent is 0. 1: more data (reader restored).
int adts_header_search(CBitstreamReader& reader, AdtsHeaderRecord& header, int64_t& frame_start);
