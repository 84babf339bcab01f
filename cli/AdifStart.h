#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace cli {

// What the commands take from an ADIF file's header: header detection does not know ADIF, and an
// ADIF file's raw data blocks can hold false ADTS syncs, so the commands read its start themselves.
struct AdifStart {
    int32_t object_type = 0;                // audio object type (profile + 1) of the last PCE
    int32_t sampling_frequency_index = 0;
    int32_t sampling_rate = 0;
    int32_t channels = 0;                   // channels the last PCE places
    int64_t header_bytes = 0;               // the header, byte-aligned; the first raw data block follows
};

// The parsed header when data start with "ADIF" and hold the whole header with a usable
// sampling_frequency_index (0 to 12), else nothing.
std::optional<AdifStart> ReadAdifStart(const uint8_t* data, size_t size);

} // namespace cli
