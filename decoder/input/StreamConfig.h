#pragma once
#include "meliora.h"

#include <cstdint>

// One parsed stream configuration; the ADTS path, the AudioSpecificConfig parser and the LATM parser
// fill the same shape.
struct StreamConfig {
    static constexpr int32_t kParsed = 0xFF00;

    int32_t marker;                // kParsed when the record holds a parsed configuration
    int32_t object_type;           // core object type after explicit SBR signalling
    int32_t sampling_rate;
    int32_t channel_configuration;
    int32_t ps_present;            // -1 unknown, 1 present
    int32_t sbr_present;           // -1 unknown, 1 present
    int32_t extension_object_type; // 0, or 5 for SBR
    int32_t extension_sampling_rate;
    int32_t frame_length_flag;
    int32_t num_of_sub_frame;
    int32_t layer_length;
    int32_t length_bytes;
    const uint8_t* start;
    PceRecord pce;
};

// The fields of one ADTS header, in the order of the header.
struct AdtsHeaderRecord {
    int32_t syncword;
    int32_t id;
    int32_t layer;
    int32_t protection_absent;
    int32_t profile;
    int32_t sampling_frequency_index;
    int32_t private_bit;
    int32_t channel_configuration;
    int32_t original_copy;
    int32_t home;
    int32_t copyright_identification_bit;
    int32_t copyright_identification_start;
    int32_t frame_length;
    int32_t adts_buffer_fullness;
    int32_t number_of_raw_data_blocks_in_frame;
    int32_t crc_check;
    int32_t raw_data_block_position[6];
};
static_assert(sizeof(AdtsHeaderRecord) == 22 * 4);
