#include "adts_frame.h"

#include "LogDebugMessage.h"

namespace tessaly {

namespace {

bool crc_follows(uint8_t b1, uint8_t b6)
{
    // The CRC word sits right after the header only in a frame of one raw data block.
    return (b1 & 0x01) == 0 && (b6 & 0x03) == 0;
}

} // namespace

bool parse_adts_frame(const uint8_t* data, int32_t size, Tadts_frame& frame)
{
    if (data == nullptr || size < kAdtsHeaderSize) {
        LogDebugMessage("tsv: Error in parse_adts_frame - insufficient memory.");
        return false;
    }
    const uint32_t b0 = data[0], b1 = data[1], b2 = data[2], b3 = data[3], b4 = data[4], b5 = data[5],
                   b6 = data[6];
    auto& fixed = frame.adts_fixed_header;
    fixed.syncword = ((b0 << 8) | b1) >> 4;
    fixed.ID = (b1 >> 3) & 1;
    fixed.layer = (b1 >> 1) & 3;
    fixed.protection_absent = b1 & 1;
    fixed.profile = b2 >> 6;
    fixed.sampling_frequency_index = (b2 >> 2) & 0x0F;
    fixed.private_bit = (b2 >> 1) & 1;
    fixed.channel_configuration = ((b2 & 1) << 2) | (b3 >> 6);
    fixed.original_copy = (b3 >> 5) & 1;
    fixed.home = (b3 >> 4) & 1;
    auto& variable = frame.adts_variable_header;
    variable.copyright_identification_bit = (b3 >> 3) & 1;
    variable.copyright_identification_start = (b3 >> 2) & 1;
    variable.frame_length = ((b3 & 3) << 11) | (b4 << 3) | (b5 >> 5);
    variable.adts_buffer_fullness = ((b5 & 0x1F) << 6) | (b6 >> 2);
    variable.number_of_raw_data_blocks_in_frame = b6 & 3;
    if (!crc_follows(data[1], data[6]))
        return true;
    if (size < kAdtsHeaderWithCrcSize) {
        LogDebugMessage("tsv: Error in parse_adts_frame - insufficient memory.");
        return false;
    }
    frame.adts_error_check.crc_check = (uint32_t(data[7]) << 8) | data[8];
    return true;
}

int32_t adts_header_bytes_needed(const uint8_t* data)
{
    return crc_follows(data[1], data[6]) ? kAdtsHeaderWithCrcSize : kAdtsHeaderSize;
}

int32_t adts_min_frame_length(const Tadts_frame& frame)
{
    return frame.adts_fixed_header.protection_absent ? kAdtsHeaderSize : kAdtsHeaderWithCrcSize;
}

int32_t get_sampling_frequency(uint32_t sampling_frequency_index)
{
    static constexpr int32_t kFrequencies[12] = {96000, 88200, 64000, 48000, 44100, 32000,
                                                 24000, 22050, 16000, 12000, 11025, 8000};
    return sampling_frequency_index < 12 ? kFrequencies[sampling_frequency_index] : 0;
}

} // namespace tessaly
