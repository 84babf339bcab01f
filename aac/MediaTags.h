#pragma once
#include <cstdint>
#include <cstring>

// The tags stream files carry around their ADTS frames: ID3v2 at the start or between frames,
// ID3v1 and APEv2 at the end, each recognised by its own syntax and size fields. Header-only, so
// the engine and the analysis core read tags with one parser without linking each other.
namespace media_tags {

enum class tag_format : int32_t { id3v2 = 1, id3v1 = 2, apev2 = 3 };

inline const char* tag_format_name(tag_format format)
{
    switch (format) {
    case tag_format::id3v2: return "ID3v2";
    case tag_format::id3v1: return "ID3v1";
    case tag_format::apev2: return "APEv2";
    }
    return "";
}

constexpr int64_t kId3v2HeaderSize = 10;
constexpr int64_t kId3v1Size = 128;
constexpr int64_t kApeFooterSize = 32;
// The last bytes of a stream that tell its trailing tags: an APEv2 footer before an ID3v1 tag.
constexpr int64_t kTrailingTagWindow = kId3v1Size + kApeFooterSize;

enum class id3v2_probe { no, incomplete, tag };

// Whether an ID3v2 tag starts at data, judged from the header bytes present ("ID3", a version
// and revision below 0xFF, no undefined flag, a syncsafe size). size: the whole tag, header and
// footer included, when the result is tag.
inline id3v2_probe probe_id3v2(const uint8_t* data, int64_t available, int64_t& size)
{
    static const uint8_t kMarker[3] = {'I', 'D', '3'};
    const int64_t present = available < kId3v2HeaderSize ? available : kId3v2HeaderSize;
    for (int64_t i = 0; i < present; ++i) {
        const uint8_t b = data[i];
        bool fits;
        if (i < 3) {
            fits = b == kMarker[i];
        } else if (i == 3) {
            fits = b >= 2 && b <= 4;
        } else if (i == 4) {
            fits = b != 0xFF;
        } else if (i == 5) {
            // Flags a version does not define are zero: 2.2 uses two, 2.3 three, 2.4 four.
            const uint8_t undefined = data[3] == 2 ? 0x3F : data[3] == 3 ? 0x1F : 0x0F;
            fits = (b & undefined) == 0;
        } else {
            fits = b < 0x80;
        }
        if (!fits) return id3v2_probe::no;
    }
    if (present < kId3v2HeaderSize) return id3v2_probe::incomplete;
    const int64_t body = (int64_t{data[6]} << 21) | (int64_t{data[7]} << 14) | (int64_t{data[8]} << 7) | data[9];
    const bool footer = data[3] == 4 && (data[5] & 0x10) != 0;
    size = kId3v2HeaderSize + body + (footer ? kId3v2HeaderSize : 0);
    return id3v2_probe::tag;
}

// The first position in data where an ID3v2 tag may start (a header cut by the end of data
// counts), or -1.
inline int64_t find_id3v2(const uint8_t* data, int64_t length)
{
    for (int64_t p = 0; p < length;) {
        const void* hit = std::memchr(data + p, 'I', static_cast<size_t>(length - p));
        if (hit == nullptr) return -1;
        p = static_cast<const uint8_t*>(hit) - data;
        int64_t size = 0;
        if (probe_id3v2(data + p, length - p, size) != id3v2_probe::no) return p;
        ++p;
    }
    return -1;
}

struct trailing_tags {
    int64_t apev2 = 0; // bytes of an APEv2 tag (header included), 0 when there is none
    int64_t id3v1 = 0; // 128 when the stream ends with an ID3v1 tag, else 0
    int64_t total() const { return apev2 + id3v1; }
};

inline uint32_t little_endian32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The tags at the end of a region of region bytes that ends the stream; tail holds its last
// tail_length bytes (up to kTrailingTagWindow). A tag larger than the region is none.
inline trailing_tags find_trailing_tags(const uint8_t* tail, int64_t tail_length, int64_t region)
{
    trailing_tags tags;
    if (tail_length > region) {
        tail += tail_length - region;
        tail_length = region;
    }
    if (tail_length >= kId3v1Size && std::memcmp(tail + tail_length - kId3v1Size, "TAG", 3) == 0)
        tags.id3v1 = kId3v1Size;
    const int64_t footer_end = tail_length - tags.id3v1;
    if (footer_end < kApeFooterSize) return tags;
    const uint8_t* footer = tail + footer_end - kApeFooterSize;
    if (std::memcmp(footer, "APETAGEX", 8) != 0) return tags;
    const uint32_t version = little_endian32(footer + 8);
    const uint32_t size = little_endian32(footer + 12);
    const uint32_t flags = little_endian32(footer + 20);
    const bool is_header = (flags & (1u << 29)) != 0;
    if ((version != 1000 && version != 2000) || size < kApeFooterSize || is_header) return tags;
    const int64_t total = int64_t{size} + ((flags & (1u << 31)) != 0 ? kApeFooterSize : 0);
    if (total <= region - tags.id3v1) tags.apev2 = total;
    return tags;
}

// The HLS segment timestamp of an ID3v2 tag: a PRIV frame owned by
// "com.apple.streaming.transportStreamTimestamp" whose eight bytes hold a 33-bit count of 90 kHz
// ticks. tag holds the whole tag (size bytes).
inline bool transport_stream_timestamp(const uint8_t* tag, int64_t size, uint64_t& ticks)
{
    static const char kOwner[] = "com.apple.streaming.transportStreamTimestamp";
    int64_t tag_size = 0;
    if (size < kId3v2HeaderSize || probe_id3v2(tag, size, tag_size) != id3v2_probe::tag || tag_size > size) return false;
    const int version = tag[3];
    const uint8_t flags = tag[5];
    // Whole-tag unsynchronisation (2.2, 2.3) changes the frame bytes; such tags are not read.
    if (version < 4 && (flags & 0x80) != 0) return false;
    const int64_t end = tag_size - (version == 4 && (flags & 0x10) != 0 ? kId3v2HeaderSize : 0);
    int64_t p = kId3v2HeaderSize;
    if (version >= 3 && (flags & 0x40) != 0) {
        if (p + 4 > end) return false;
        const int64_t extended = version == 4 ? ((int64_t{tag[p] & 0x7F} << 21) | (int64_t{tag[p + 1] & 0x7F} << 14) |
                                                 (int64_t{tag[p + 2] & 0x7F} << 7) | (tag[p + 3] & 0x7F))
                                              : 4 + ((int64_t{tag[p]} << 24) | (int64_t{tag[p + 1]} << 16) |
                                                     (int64_t{tag[p + 2]} << 8) | tag[p + 3]);
        p += extended;
    }
    const int64_t header = version == 2 ? 6 : 10;
    while (p + header <= end && tag[p] != 0) {
        int64_t body;
        if (version == 2)
            body = (int64_t{tag[p + 3]} << 16) | (int64_t{tag[p + 4]} << 8) | tag[p + 5];
        else if (version == 3)
            body = (int64_t{tag[p + 4]} << 24) | (int64_t{tag[p + 5]} << 16) | (int64_t{tag[p + 6]} << 8) | tag[p + 7];
        else
            body = (int64_t{tag[p + 4] & 0x7F} << 21) | (int64_t{tag[p + 5] & 0x7F} << 14) |
                   (int64_t{tag[p + 6] & 0x7F} << 7) | (tag[p + 7] & 0x7F);
        const int64_t data = p + header;
        if (body > end - data) return false;
        const bool priv = version != 2 && std::memcmp(tag + p, "PRIV", 4) == 0;
        const int64_t owner = static_cast<int64_t>(sizeof kOwner);
        if (priv && body >= owner + 8 && std::memcmp(tag + data, kOwner, sizeof kOwner) == 0) {
            uint64_t value = 0;
            for (int i = 0; i < 8; ++i) value = (value << 8) | tag[data + owner + i];
            ticks = value & ((uint64_t{1} << 33) - 1);
            return true;
        }
        p = data + body;
    }
    return false;
}

} // namespace media_tags
