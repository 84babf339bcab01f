#include "frame_search.h"

#include "AdtsHeaderReader.h"
#include "AdtsSyncRule.h"
#include "LogDebugMessage.h"

#include <cstring>

namespace tessaly {

namespace {

// The frame-start test beyond the start code: ID 0 (MPEG-4) and a profile other than 3.
bool is_frame_start_prefix(const uint8_t* p)
{
    return (p[1] & 0x08) == 0 && (p[2] & 0xC0) != 0xC0;
}

// True when the one or two bytes at the end of the data may be the start of a start code.
bool may_begin_start_code(const uint8_t* p, int32_t available)
{
    if (p[0] != 0xFF)
        return false;
    return available < 2 || ((p[1] & 0xF6) == 0xF0 && (p[1] & 0x08) == 0);
}

} // namespace

bool find_next_aac_start_code(const uint8_t* data, int32_t length, int32_t* offset)
{
    if (data == nullptr || length < 2 || offset == nullptr) {
        LogDebugMessage("\nError in find_next_aac_start_code - invalid arguments.");
        return false;
    }
    const uint8_t* end = data + length - 2; // a candidate needs three bytes
    const uint8_t* p = data;
    while (p < end) {
        p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)));
        if (p == nullptr)
            return false;
        if (aac::MatchesAdtsSync(p, end + 2 - p, aac::EngineSyncRule)) {
            *offset = static_cast<int32_t>(p - data);
            return true;
        }
        ++p;
    }
    return false;
}

frame_search find_valid_aac_frame(const uint8_t* data, int32_t length, int32_t start, int32_t* offset)
{
    if (data == nullptr || offset == nullptr || start < 0 || start >= length)
        return frame_search::not_found;
    int32_t pos = start;
    while (length - pos > 2) {
        int32_t k = 0;
        if (!find_next_aac_start_code(data + pos, length - pos, &k)) {
            pos = length - 2;
            break;
        }
        const int32_t candidate = pos + k;
        const uint8_t* p = data + candidate;
        const int32_t available = length - candidate;
        if (is_frame_start_prefix(p)) {
            // The start code and the prefix settle every tested field; the header must be whole, too.
            const bool whole = available >= aac::AdtsHeaderSize && available >= aac::AdtsHeaderBytes(p);
            *offset = candidate;
            return whole ? frame_search::found : frame_search::cut;
        }
        pos = candidate + 1;
    }
    for (; pos < length; ++pos) {
        if (may_begin_start_code(data + pos, length - pos)) {
            *offset = pos;
            return frame_search::cut;
        }
    }
    return frame_search::not_found;
}

} // namespace tessaly
