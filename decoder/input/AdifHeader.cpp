#include "input/AdifHeader.h"

#include "input/CBitstreamReader.h"
#include "input/ProgramConfigElement.h"

#include <cstring>

namespace {
constexpr int64_t kMinimumBytes = 20;
}

int parse_adif_header(CBitstreamReader& reader, PceRecord& pce)
{
    const int64_t remaining = reader.bytes_remaining();
    const uint8_t* at = reader.buffer() + reader.bytes_used();
    // Four bytes decide it; waiting for more (as for a short raw data block at the end of an ADIF
    // stream) would hold that block back for good.
    if (remaining >= 4 && std::memcmp(at, "ADIF", 4) != 0) {
        return MELIORA_ERR_INVALID;
    }
    if (remaining < kMinimumBytes) {
        return MELIORA_MORE_DATA;
    }
    reader.skip_bits(32); // adif_id
    if (reader.read_bit()) {
        reader.skip_bits(72); // copyright_id
    }
    reader.skip_bits(2); // original_copy, home
    const bool variable_rate = reader.read_bit() != 0;
    reader.skip_bits(23); // bitrate
    const int program_count = static_cast<int>(reader.read_bits(4)) + 1;
    for (int i = 0; i < program_count && !reader.overrun(); ++i) {
        if (!variable_rate) {
            reader.skip_bits(20); // adif_buffer_fullness
        }
        parse_program_config_element(reader, pce);
    }
    reader.align();
    return reader.overrun() ? MELIORA_MORE_DATA : MELIORA_OK;
}
