#pragma once
#include <cstdint>

namespace tessaly {

// Offset of the first ADTS start code candidate in data (sync bits, layer 0, an MPEG-4 or non-reserved
// profile, a sampling_frequency_index up to 11), or false. Needs data, length >= 2 and offset.
bool find_next_aac_start_code(const uint8_t* data, int32_t length, int32_t* offset);

enum class frame_search {
    not_found, // no position from the start offset on can begin a frame
    found,     // a frame start at the offset
    cut,       // the position at the offset may begin a frame, but its header runs past length
};

// The first frame start at or after start (offset counted from data). A candidate whose header is cut
// by the end of the data stops the search with frame_search::cut, so a caller can wait for more bytes
// instead of judging the position.
frame_search find_valid_aac_frame(const uint8_t* data, int32_t length, int32_t start, int32_t* offset);

} // namespace tessaly
