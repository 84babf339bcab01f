/*
 * Serialises a PceRecord as an AAC raw data block element, through a BitWriter that starts empty.
 * Fields go out at their fixed widths in syntax order. The three mixdown fields follow only when
 * their flag is set. The channel, data and coupling element lists are written from per-kind arrays
 * with the counts written earlier. Alignment and the comment field end the element.
 */
#include "ProgramConfigElementWriter.h"

#include "BitWriter.h"

namespace {

// The element id of a program config element in the raw_data_block syntax.
constexpr uint32_t ElementIdPCE = 5;

// Each entry is a 1-bit flag followed by a 4-bit tag, and both arrays must hold at least count
// entries.
void WriteElements(BitWriter& out, int count, const uint8_t* isCpe, const uint8_t* tag)
{
    for (int i = 0; i < count; ++i) {
        out.Write(isCpe[i], 1);
        out.Write(tag[i], 4);
    }
}

// LFE and associated data entries carry a tag only, 4 bits each.
void WriteTags(BitWriter& out, int count, const uint8_t* tag)
{
    for (int i = 0; i < count; ++i)
        out.Write(tag[i], 4);
}

} // namespace

std::vector<uint8_t> WriteProgramConfigElement(const PceRecord& pce)
{
    BitWriter out;
    out.Write(ElementIdPCE, 3);
    out.Write(pce.element_instance_tag, 4);
    out.Write(pce.object_type, 2);
    out.Write(pce.sampling_frequency_index, 4);
    out.Write(pce.num_front_channel_elements, 4);
    out.Write(pce.num_side_channel_elements, 4);
    out.Write(pce.num_back_channel_elements, 4);
    out.Write(pce.num_lfe_channel_elements, 2);
    out.Write(pce.num_assoc_data_elements, 3);
    out.Write(pce.num_valid_cc_elements, 4);
    out.Write(pce.mono_mixdown_present, 1);
    if (pce.mono_mixdown_present)
        out.Write(pce.mono_mixdown_element_number, 4);
    out.Write(pce.stereo_mixdown_present, 1);
    if (pce.stereo_mixdown_present)
        out.Write(pce.stereo_mixdown_element_number, 4);
    out.Write(pce.matrix_mixdown_idx_present, 1);
    if (pce.matrix_mixdown_idx_present) {
        out.Write(pce.matrix_mixdown_idx, 2);
        out.Write(pce.pseudo_surround_enable, 1);
    }
    WriteElements(out, pce.num_front_channel_elements, pce.front_element_is_cpe, pce.front_element_tag_select);
    WriteElements(out, pce.num_side_channel_elements, pce.side_element_is_cpe, pce.side_element_tag_select);
    WriteElements(out, pce.num_back_channel_elements, pce.back_element_is_cpe, pce.back_element_tag_select);
    WriteTags(out, pce.num_lfe_channel_elements, pce.lfe_element_tag_select);
    WriteTags(out, pce.num_assoc_data_elements, pce.assoc_data_element_tag_select);
    // For coupling channel elements the 1-bit flag is cc_element_is_ind_sw.
    WriteElements(out, pce.num_valid_cc_elements, pce.cc_element_is_ind_sw, pce.valid_cc_element_tag_select);
    // The writer began empty at the element id, so padding counts from the element's first bit.
    // For example, with no mixdown and one front element, 37 header bits plus 5 make 42 bits,
    // padded to 48.
    out.AlignToByte();
    // The comment length is a single byte, then that many comment bytes.
    out.Write(pce.comment_field_bytes, 8);
    for (int i = 0; i < pce.comment_field_bytes; ++i)
        out.Write(pce.comment_field_data[i], 8);
    // After alignment only 8-bit writes follow, so the result is whole bytes.
    return out.Bytes();
}
