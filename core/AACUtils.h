#pragma once
#include <cstdint>
#include <string>

class SharedReadStream;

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
static_assert(sizeof(Tadts_frame) == 80);

// Decodes the 7-byte header (9 with a CRC of a single-block frame). Leaves
// adts_header_error_check as the caller set it.
bool parse_adts_frame(const uint8_t* Data, int32_t Size, Tadts_frame& Frame);

// True when a usable ADTS header starts at Data; a negative SamplingFrequencyIndex accepts any index.
bool AACValidFramePoint(const uint8_t* Data, int32_t Size, int32_t SamplingFrequencyIndex);

// Distance from the frame start at Data to the next frame start; Length is written only on success.
bool GetAACESFrameLength(const uint8_t* Data, int32_t Size, int32_t& Length, int32_t SamplingFrequencyIndex);

// Dominant sampling frequency index of the first megabyte; false (index -1) when the file cannot be read.
bool IsAACES(const std::string& FileName, int32_t& SamplingFrequencyIndex);

// Pre-filter: at least five ADTS-like sync patterns in the first 2 MiB of the stream.
bool IsAAC(SharedReadStream& Stream);

std::string GetAACProfileName(int32_t Profile);
std::string GetAACSamplingFrequencyName(int32_t SamplingFrequencyIndex);
int32_t GetAACSamplingFrequency(int32_t SamplingFrequencyIndex);
std::string GetAACChannelConfigurationName(int32_t ChannelConfiguration);
