#pragma once
#include "AdtsFrame.h"

#include <cstdint>

namespace aac {

constexpr int32_t AdtsHeaderSize = 7;
constexpr int32_t AdtsHeaderWithCrcSize = 9;

// Bytes the header at data occupies: 9 when a crc_check follows it (a protected frame of one raw
// data block), 7 otherwise. Reads the first seven bytes.
inline int32_t AdtsHeaderBytes(const uint8_t* data)
{
    const bool protectionAbsent = (data[1] & 0x01) != 0;
    const bool singleBlock = (data[6] & 0x03) == 0;
    return !protectionAbsent && singleBlock ? AdtsHeaderWithCrcSize : AdtsHeaderSize;
}

// Decodes the header at data; false, the record untouched, when fewer than its bytes are present.
// Leaves adts_header_error_check as the caller set it.
inline bool ReadAdtsHeader(const uint8_t* data, int32_t size, Tadts_frame& frame)
{
    if (data == nullptr || size < AdtsHeaderSize || size < AdtsHeaderBytes(data))
        return false;
    const uint32_t b0 = data[0], b1 = data[1], b2 = data[2], b3 = data[3], b4 = data[4], b5 = data[5], b6 = data[6];
    Tadts_fixed_header& f = frame.adts_fixed_header;
    f.syncword = ((b0 << 8) | b1) >> 4;
    f.ID = (b1 >> 3) & 1;
    f.layer = (b1 >> 1) & 3;
    f.protection_absent = b1 & 1;
    f.profile = (b2 >> 6) & 3;
    f.sampling_frequency_index = (b2 >> 2) & 0xF;
    f.private_bit = (b2 >> 1) & 1;
    f.channel_configuration = ((b2 & 1) << 2) | (b3 >> 6);
    f.original_copy = (b3 >> 5) & 1;
    f.home = (b3 >> 4) & 1;
    Tadts_variable_header& v = frame.adts_variable_header;
    v.copyright_identification_bit = (b3 >> 3) & 1;
    v.copyright_identification_start = (b3 >> 2) & 1;
    v.frame_length = ((b3 & 3) << 11) | (b4 << 3) | (b5 >> 5);
    v.adts_buffer_fullness = ((b5 & 0x1F) << 6) | (b6 >> 2);
    v.number_of_raw_data_blocks_in_frame = b6 & 3;
    if (AdtsHeaderBytes(data) == AdtsHeaderWithCrcSize)
        frame.adts_error_check.crc_check = (uint32_t(data[7]) << 8) | data[8];
    return true;
}

} // namespace aac
