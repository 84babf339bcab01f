/*
 * Reads a program_config_element field by field into a PceRecord and counts the audio channels it
 * describes. Each field is reported to the reader's syntax tracer as it is read. The record is
 * zeroed first, so fields whose presence flag is clear stay 0. After the element lists come a byte
 * alignment and a comment of comment_field_bytes bytes. pce_channel_count then derives the return
 * value from the counts and is_cpe flags just read.
 */
#include "input/ProgramConfigElement.h"

#include "input/CBitstreamReader.h"
#include "input/SyntaxTrace.h"

#include <cstring>
#include <string>

namespace {

// The names of the PCE's object_type values. The input side reads PCEs too (ADIF header,
// AudioSpecificConfig), so they live here and not with the raw data block's names above it.
const char* object_type_name(uint32_t value)
{
    // The 2-bit object_type read can only produce 0 to 3, so the table covers every value the
    // parser passes; larger values get no meaning text.
    static const char* const names[] = {"Main", "LC", "SSR", "reserved"};
    return value < 4 ? names[value] : nullptr;
}

// Each helper reads first and traces after, because the trace hooks locate the field at the
// current bit position minus its width.
uint8_t read_u8(CBitstreamReader& reader, int bits, const char* name, SyntaxMeaning meaning = nullptr)
{
    const uint8_t value = static_cast<uint8_t>(reader.read_bits(bits));
    syntax_trace::field(reader, name, value, bits, meaning);
    return value;
}

uint8_t read_u8_at(CBitstreamReader& reader, int bits, const char* name, int index)
{
    const uint8_t value = static_cast<uint8_t>(reader.read_bits(bits));
    syntax_trace::field_at(reader, name, index, value, bits);
    return value;
}

// Each element is one is_cpe bit followed by its 4-bit tag, so the two arrays are filled in pairs,
// matching the bitstream order.
void read_elements(CBitstreamReader& reader, int count, const char* is_cpe_name, uint8_t* is_cpe,
                   const char* tag_name, uint8_t* tag)
{
    for (int i = 0; i < count; ++i) {
        is_cpe[i] = read_u8_at(reader, 1, is_cpe_name, i);
        tag[i] = read_u8_at(reader, 4, tag_name, i);
    }
}

} // namespace

int parse_program_config_element(CBitstreamReader& reader, PceRecord& pce)
{
    std::memset(&pce, 0, sizeof(pce));
    pce.element_instance_tag = read_u8(reader, 4, "element_instance_tag");
    pce.object_type = read_u8(reader, 2, "object_type", object_type_name);
    pce.sampling_frequency_index = read_u8(reader, 4, "sampling_frequency_index");
    pce.num_front_channel_elements = read_u8(reader, 4, "num_front_channel_elements");
    pce.num_side_channel_elements = read_u8(reader, 4, "num_side_channel_elements");
    pce.num_back_channel_elements = read_u8(reader, 4, "num_back_channel_elements");
    pce.num_lfe_channel_elements = read_u8(reader, 2, "num_lfe_channel_elements");
    pce.num_assoc_data_elements = read_u8(reader, 3, "num_assoc_data_elements");
    pce.num_valid_cc_elements = read_u8(reader, 4, "num_valid_cc_elements");
    pce.mono_mixdown_present = read_u8(reader, 1, "mono_mixdown_present");
    if (pce.mono_mixdown_present) {
        pce.mono_mixdown_element_number = read_u8(reader, 4, "mono_mixdown_element_number");
    }
    pce.stereo_mixdown_present = read_u8(reader, 1, "stereo_mixdown_present");
    if (pce.stereo_mixdown_present) {
        pce.stereo_mixdown_element_number = read_u8(reader, 4, "stereo_mixdown_element_number");
    }
    pce.matrix_mixdown_idx_present = read_u8(reader, 1, "matrix_mixdown_idx_present");
    if (pce.matrix_mixdown_idx_present) {
        pce.matrix_mixdown_idx = read_u8(reader, 2, "matrix_mixdown_idx");
        pce.pseudo_surround_enable = read_u8(reader, 1, "pseudo_surround_enable");
    }
    read_elements(reader, pce.num_front_channel_elements, "front_element_is_cpe", pce.front_element_is_cpe,
                  "front_element_tag_select", pce.front_element_tag_select);
    read_elements(reader, pce.num_side_channel_elements, "side_element_is_cpe", pce.side_element_is_cpe,
                  "side_element_tag_select", pce.side_element_tag_select);
    read_elements(reader, pce.num_back_channel_elements, "back_element_is_cpe", pce.back_element_is_cpe,
                  "back_element_tag_select", pce.back_element_tag_select);
    for (int i = 0; i < pce.num_lfe_channel_elements; ++i) {
        pce.lfe_element_tag_select[i] = read_u8_at(reader, 4, "lfe_element_tag_select", i);
    }
    for (int i = 0; i < pce.num_assoc_data_elements; ++i) {
        pce.assoc_data_element_tag_select[i] = read_u8_at(reader, 4, "assoc_data_element_tag_select", i);
    }
    read_elements(reader, pce.num_valid_cc_elements, "cc_element_is_ind_sw", pce.cc_element_is_ind_sw,
                  "valid_cc_element_tag_select", pce.valid_cc_element_tag_select);
    // Alignment is traced only when it skipped bits. The start is taken before align so the traced
    // span covers just the padding.
    const int64_t unaligned = reader.bit_position();
    reader.align();
    if (SyntaxTracer* t = reader.tracer(); t && reader.bit_position() > unaligned)
        t->text("byte_alignment()", "", unaligned, reader.bit_position() - unaligned);
    pce.comment_field_bytes = read_u8(reader, 8, "comment_field_bytes");
    // The comment's start bit is kept so that its single trace node spans all of its bytes.
    const int64_t comment = reader.bit_position();
    for (int i = 0; i < pce.comment_field_bytes; ++i) {
        // Comment bytes are read untraced one by one and traced once below as text.
        pce.comment_field_data[i] = static_cast<uint8_t>(reader.read_bits(8));
    }
    if (SyntaxTracer* t = reader.tracer(); t && pce.comment_field_bytes > 0) {
        std::string text;
        for (int i = 0; i < pce.comment_field_bytes; ++i) {
            const uint8_t c = pce.comment_field_data[i];
            // Bytes outside printable ASCII, 0x20 to 0x7E, show as '.', which keeps the trace text
            // printable.
            text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
        }
        t->text("comment_field_data", text, comment, reader.bit_position() - comment);
    }
    pce.valid = 1;
    return pce_channel_count(pce);
}

int pce_channel_count(const PceRecord& pce)
{
    // Each channel pair adds 2, and each single channel or LFE element adds 1; associated data and
    // coupling elements add nothing. Two front elements, one of them a pair, plus one LFE give 2 +
    // 1 + 1 = 4.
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
