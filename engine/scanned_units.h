#pragma once
#include "MediaTags.h"

#include <cstdint>

namespace tessaly {

// A tag the scanner recognised; its bytes are no junk.
struct found_tag {
    media_tags::tag_format format;
    int64_t offset; // of its first byte in the stream
    int64_t size;
    bool has_timestamp;
    uint64_t ticks; // the HLS transport stream timestamp, 90 kHz
};

// A frame the scanner took, with what lay between it and the frame before.
struct scanned_frame {
    int64_t offset; // of its first byte in the stream
    int32_t length;
    int32_t declared_length; // above length when the stream ended inside the frame
    int64_t junk_before;
    int64_t tag_bytes_before;
    int64_t end() const { return offset + length; }
};

} // namespace tessaly
