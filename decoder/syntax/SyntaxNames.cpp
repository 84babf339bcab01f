/*
 * Maps coded syntax values to the names shown in the field tree of a traced frame. The
 * table-backed lookups go through pick, which returns null for values past the table.
 * extension_type uses a switch over its sparse values instead.
 */
#include "syntax/SyntaxNames.h"

namespace syntax_names {
namespace {

// N comes from the array itself, so the bound always matches the table; for example,
// window_shape(2) returns null.
template <int N>
const char* pick(const char* const (&names)[N], uint32_t value)
{
    return value < N ? names[value] : nullptr;
}

} // namespace

const char* element(uint32_t id_syn_ele)
{
    // Indexed by id_syn_ele, 0 to 7.
    static const char* const names[] = {"ID_SCE", "ID_CPE", "ID_CCE", "ID_LFE", "ID_DSE", "ID_PCE", "ID_FIL", "ID_END"};
    return pick(names, id_syn_ele);
}

const char* element_group(uint32_t id_syn_ele)
{
    static const char* const names[] = {"single_channel_element()", "channel_pair_element()",
                                        "coupling_channel_element()", "lfe_channel_element()",
                                        "data_stream_element()", "program_config_element()",
                                        "fill_element()", "END"};
    return pick(names, id_syn_ele);
}

const char* window_sequence(uint32_t value)
{
    // Indexed by the 2-bit window_sequence value.
    static const char* const names[] = {"ONLY_LONG_SEQUENCE", "LONG_START_SEQUENCE", "EIGHT_SHORT_SEQUENCE",
                                        "LONG_STOP_SEQUENCE"};
    return pick(names, value);
}

const char* window_shape(uint32_t value)
{
    static const char* const names[] = {"sine", "KBD"};
    return pick(names, value);
}

const char* ms_mask_present(uint32_t value)
{
    static const char* const names[] = {"no M/S", "M/S per band", "M/S in all bands", "reserved"};
    return pick(names, value);
}

const char* section_codebook(uint32_t sect_cb)
{
    // Indexed by the 4-bit codebook number; entry 12 is "reserved", matching the codebook that
    // parse_section_data rejects.
    static const char* const names[] = {"ZERO_HCB", "HCB 1", "HCB 2", "HCB 3", "HCB 4", "HCB 5", "HCB 6",
                                        "HCB 7", "HCB 8", "HCB 9", "HCB 10", "ESC_HCB", "reserved",
                                        "NOISE_HCB", "INTENSITY_HCB2", "INTENSITY_HCB"};
    return pick(names, sect_cb);
}

const char* extension_type(uint32_t value)
{
    // Unlike the lookups above, any value without a case returns "reserved" and never null.
    switch (value) {
    case 0: return "EXT_FILL";
    case 1: return "EXT_FILL_DATA";
    case 2: return "EXT_DATA_ELEMENT";
    case 11: return "EXT_DYNAMIC_RANGE";
    case 13: return "EXT_SBR_DATA";
    case 14: return "EXT_SBR_DATA_CRC";
    default: return "reserved";
    }
}

} // namespace syntax_names
