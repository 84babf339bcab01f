/*
 * Plain record of one ADTS frame header, each field a uint32_t. ReadAdtsHeader fills the fixed and
 * variable parts, and crc_check only for a protected single-block frame. The union is left for the
 * caller to set.
 */
#pragma once
#include <cstdint>

// One decoded ADTS header; every field holds its bits right-aligned in 32 bits.
struct Tadts_fixed_header {
    uint32_t syncword;
    uint32_t ID;
    uint32_t layer;
    uint32_t protection_absent;
    uint32_t profile;
    uint32_t sampling_frequency_index;
    uint32_t private_bit;
    uint32_t channel_configuration;
    uint32_t original_copy;
    uint32_t home;
};

struct Tadts_variable_header {
    uint32_t copyright_identification_bit;
    uint32_t copyright_identification_start;
    uint32_t frame_length;
    uint32_t adts_buffer_fullness;
    uint32_t number_of_raw_data_blocks_in_frame;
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
    union {
        Tadts_header_error_check adts_header_error_check;
        uint8_t raw_data_block[16];
    };
};
// Sixteen uint32_t fields (ten, five and one) make 64 bytes, and the 16-byte union brings the
// total to 80, so adding a field stops the build.
static_assert(sizeof(Tadts_frame) == 80);
