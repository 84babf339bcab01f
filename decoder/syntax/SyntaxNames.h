#pragma once
#include <cstdint>

// What the coded values of the raw data block syntax stand for, as the standard names them; for
// the field tree of a traced frame. Each returns null for a value without a name.
namespace syntax_names {

const char* element(uint32_t id_syn_ele);             // SCE, CPE, ... END
const char* element_group(uint32_t id_syn_ele);       // single_channel_element, ...
const char* window_sequence(uint32_t value);
const char* window_shape(uint32_t value);
const char* ms_mask_present(uint32_t value);
const char* section_codebook(uint32_t sect_cb);
const char* extension_type(uint32_t value);

} // namespace syntax_names
