#include "input/ProgramConfigElement.h"

#include "input/CBitstreamReader.h"

#include <cstring>

namespace {

uint8_t read_u8(CBitstreamReader& reader, int bits)
{
    return static_cast<uint8_t>(reader.read_bits(bits));
}

void read_elements(CBitstreamReader& reader, int count, uint8_t* is_cpe, uint8_t* tag)
{
    for (int i = 0; i < count; ++i) {
        is_cpe[i] = read_u8(reader, 1);
        tag[i] = read_u8(reader, 4);
    }
}

} // namespace

int parse_program_config_element(CBitstreamReader& reader, PceRecord& pce)
{
    std::memset(&pce, 0, sizeof(pce));
    pce.element_instance_tag = read_u8(reader, 4);
    pce.object_type = read_u8(reader, 2);
    pce.sampling_frequency_index = read_u8(reader, 4);
    pce.num_front_channel_elements = read_u8(reader, 4);
    pce.num_side_channel_elements = read_u8(reader, 4);
    pce.num_back_channel_elements = read_u8(reader, 4);
    pce.num_lfe_channel_elements = read_u8(reader, 2);
    pce.num_assoc_data_elements = read_u8(reader, 3);
    pce.num_valid_cc_elements = read_u8(reader, 4);
    pce.mono_mixdown_present = read_u8(reader, 1);
    if (pce.mono_mixdown_present) {
        pce.mono_mixdown_element_number = read_u8(reader, 4);
    }
    pce.stereo_mixdown_present = read_u8(reader, 1);
    if (pce.stereo_mixdown_present) {
        pce.stereo_mixdown_element_number = read_u8(reader, 4);
    }
    pce.matrix_mixdown_idx_present = read_u8(reader, 1);
    if (pce.matrix_mixdown_idx_present) {
        pce.matrix_mixdown_idx = read_u8(reader, 2);
        pce.pseudo_surround_enable = read_u8(reader, 1);
    }
    read_elements(reader, pce.num_front_channel_elements, pce.front_element_is_cpe, pce.front_element_tag_select);
    read_elements(reader, pce.num_side_channel_elements, pce.side_element_is_cpe, pce.side_element_tag_select);
    read_elements(reader, pce.num_back_channel_elements, pce.back_element_is_cpe, pce.back_element_tag_select);
    for (int i = 0; i < pce.num_lfe_channel_elements; ++i) {
        pce.lfe_element_tag_select[i] = read_u8(reader, 4);
    }
    for (int i = 0; i < pce.num_assoc_data_elements; ++i) {
        pce.assoc_data_element_tag_select[i] = read_u8(reader, 4);
    }
    read_elements(reader, pce.num_valid_cc_elements, pce.cc_element_is_ind_sw, pce.valid_cc_element_tag_select);
    reader.align();
    pce.comment_field_bytes = read_u8(reader, 8);
    for (int i = 0; i < pce.comment_field_bytes; ++i) {
        pce.comment_field_data[i] = read_u8(reader, 8);
    }
    pce.valid = 1;
    return pce_channel_count(pce);
}

int pce_channel_count(const PceRecord& pce)
{
    int count = pce.num_lfe_channel_elements;
    for (int i = 0; i < pce.num_front_channel_elements; ++i) {
        count += pce.front_element_is_cpe[i] ? 2 : 1;
    }
    for (int i = 0; i < pce.num_side_channel_elements; ++i) {
        count += pce.side_element_is_cpe[i] ? 2 : 1;
    }
    for (int i = 0; i < pce.num_back_channel_elements; ++i) {
        count += pce.back_element_is_cpe[i] ? 2 : 1;
    }
    return count;
}
