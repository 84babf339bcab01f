#include "input/AdtsHeader.h"

#include "input/CBitstreamReader.h"

namespace {

constexpr int kHeaderBits = 56;
constexpr int kMinimumBytes = 10;

uint32_t word_at(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void read_fields(CBitstreamReader& reader, AdtsHeaderRecord& h)
{
    h.syncword = static_cast<int32_t>(reader.read_bits(12));
    h.id = static_cast<int32_t>(reader.read_bits(1));
    h.layer = static_cast<int32_t>(reader.read_bits(2));
    h.protection_absent = static_cast<int32_t>(reader.read_bits(1));
    h.profile = static_cast<int32_t>(reader.read_bits(2));
    h.sampling_frequency_index = static_cast<int32_t>(reader.read_bits(4));
    h.private_bit = static_cast<int32_t>(reader.read_bits(1));
    h.channel_configuration = static_cast<int32_t>(reader.read_bits(3));
    h.original_copy = static_cast<int32_t>(reader.read_bits(1));
    h.home = static_cast<int32_t>(reader.read_bits(1));
    h.copyright_identification_bit = static_cast<int32_t>(reader.read_bits(1));
    h.copyright_identification_start = static_cast<int32_t>(reader.read_bits(1));
    h.frame_length = static_cast<int32_t>(reader.read_bits(13));
    h.adts_buffer_fullness = static_cast<int32_t>(reader.read_bits(11));
    h.number_of_raw_data_blocks_in_frame = static_cast<int32_t>(reader.read_bits(2));
    h.crc_check = 0;
    for (int32_t& position : h.raw_data_block_position) {
        position = 0;
    }
}

} // namespace

int adts_header_search(CBitstreamReader& reader, AdtsHeaderRecord& header, int64_t& frame_start)
{
    const int64_t base = reader.bytes_used();
    const int64_t remaining = reader.buffer_length() - base;
    if (remaining < kMinimumBytes) {
        return MELIORA_MORE_DATA;
    }
    const uint8_t* data = reader.buffer() + base;
    const CBitstreamReader::Position start = reader.save();

    for (int64_t i = 0; i < remaining - 9; ++i) {
        if (!adts_plausible(word_at(data + i))) {
            continue;
        }
        AdtsHeaderRecord h{};
        reader.move_to_byte(base + i);
        reader.crc_reset();
        reader.crc_start(kHeaderBits);
        read_fields(reader, h);
        const bool is_protected = h.protection_absent == 0;
        if (!is_protected) {
            reader.crc_pause();
        }
        if (h.frame_length > remaining - i) {
            reader.crc_pause();
            reader.restore(start);
            return MELIORA_MORE_DATA;
        }
        if (h.frame_length <= 7) {
            reader.crc_pause();
            continue;
        }
        if (is_protected) {
            if (h.number_of_raw_data_blocks_in_frame == 0) {
                reader.crc_pause();
                h.crc_check = static_cast<int32_t>(reader.read_bits(16));
                reader.crc_resume();
            } else {
                for (int b = 0; b < h.number_of_raw_data_blocks_in_frame; ++b) {
                    h.raw_data_block_position[b] = static_cast<int32_t>(reader.read_bits(16));
                }
                reader.crc_finish();
                h.crc_check = static_cast<int32_t>(reader.read_bits(16));
                reader.crc_reset();
            }
            reader.crc_finish();
        }
        if (remaining >= i + h.frame_length + 7 && !adts_plausible(word_at(data + i + h.frame_length))) {
            reader.crc_pause();
            continue;
        }
        header = h;
        frame_start = base + i;
        return MELIORA_OK;
    }
    reader.restore(start);
    return MELIORA_MORE_DATA;
}
