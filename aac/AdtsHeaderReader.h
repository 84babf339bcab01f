#pragma once
#include "AdtsFrame.h"

#include <cstdint>

namespace aac {

constexpr int32_t AdtsHeaderSize = 7;
constexpr int32_t AdtsHeaderWithCrcSize = 9;

// Bytes the header at data occupies: 9 when a crc_check follows it (a protected frame of one raw
// data block), 7 otherwise. Reads the first seven bytes.
int32_t AdtsHeaderBytes(const uint8_t* data);

// Decodes the header at data; false when fewer than its bytes are present. Leaves
// adts_header_error_check as the caller set it.
bool ReadAdtsHeader(const uint8_t* data, int32_t size, Tadts_frame& frame);

} // namespace aac
