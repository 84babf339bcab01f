#pragma once
#include <cstdint>

namespace tessaly {

// One decoded ADTS header; every field right-aligned in an unsigned 32-bit value.
struct Tadts_fixed_header {
    uint32_t syncword, ID, layer, protection_absent, profile, sampling_frequency_index, private_bit,
        channel_configuration, original_copy, home;
};
struct Tadts_variable_header {
    uint32_t copyright_identification_bit, copyright_identification_start, frame_length, adts_buffer_fullness,
        number_of_raw_data_blocks_in_frame;
};
struct Tadts_error_check {
    uint32_t crc_check;
};
struct Tadts_header_error_check {
    uint32_t raw_data_block_position[3];
    uint32_t crc_check;
};
struct Tadts_frame {
    Tadts_fixed_header adts_fixed_header;
    Tadts_variable_header adts_variable_header;
    Tadts_error_check adts_error_check;
    Tadts_header_error_check adts_header_error_check;
};

constexpr int32_t kAdtsHeaderSize = 7;
constexpr int32_t kAdtsHeaderWithCrcSize = 9;

// Decodes the header at data; false (with a diagnostic line) when fewer bytes than it needs are present.
bool parse_adts_frame(const uint8_t* data, int32_t size, Tadts_frame& frame);

// Bytes parse_adts_frame needs for the header whose first seven bytes are at data.
int32_t adts_header_bytes_needed(const uint8_t* data);

// Smallest frame_length a frame with this header can have: the header itself.
int32_t adts_min_frame_length(const Tadts_frame& frame);

// Hz for indices 0 to 11, 0 for any other index.
int32_t get_sampling_frequency(uint32_t sampling_frequency_index);

} // namespace tessaly
