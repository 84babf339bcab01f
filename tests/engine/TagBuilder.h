#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Tags made at test time, byte by byte as their formats lay them out.
namespace tag_builder {

using Bytes = std::vector<uint8_t>;

inline void Syncsafe(Bytes& out, uint32_t value)
{
    for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>((value >> shift) & 0x7F));
}

inline void BigEndian32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void LittleEndian32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// An ID3v2.3/2.4 frame: ID, size (syncsafe in 2.4), two flag bytes, data.
inline Bytes Id3Frame(const char* id, const Bytes& data, int version = 4)
{
    Bytes frame(id, id + 4);
    if (version == 4) Syncsafe(frame, static_cast<uint32_t>(data.size()));
    else BigEndian32(frame, static_cast<uint32_t>(data.size()));
    frame.push_back(0);
    frame.push_back(0);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// The PRIV frame of an HLS segment: the owner, then the 33-bit 90 kHz timestamp in eight bytes.
inline Bytes TimestampFrame(uint64_t ticks, int version = 4)
{
    const std::string owner = "com.apple.streaming.transportStreamTimestamp";
    Bytes data(owner.begin(), owner.end());
    data.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(ticks >> shift));
    return Id3Frame("PRIV", data, version);
}

// An ID3v2 tag around frames, with padding bytes after them; flags 0x10 in 2.4 adds the footer.
// declared_body replaces the size field when not negative.
inline Bytes Id3v2(const Bytes& frames, int version = 4, uint8_t flags = 0, size_t padding = 0, int64_t declared_body = -1)
{
    const uint32_t body = static_cast<uint32_t>(frames.size() + padding);
    Bytes tag = {'I', 'D', '3', static_cast<uint8_t>(version), 0, flags};
    Syncsafe(tag, declared_body >= 0 ? static_cast<uint32_t>(declared_body) : body);
    tag.insert(tag.end(), frames.begin(), frames.end());
    tag.insert(tag.end(), padding, 0);
    if (flags & 0x10) {
        tag.insert(tag.end(), {'3', 'D', 'I', static_cast<uint8_t>(version), 0, flags});
        Syncsafe(tag, body);
    }
    return tag;
}

inline Bytes Id3v1()
{
    Bytes tag(128, ' ');
    tag[0] = 'T';
    tag[1] = 'A';
    tag[2] = 'G';
    return tag;
}

// An APEv2 tag of one item, with or without its header; declared_size replaces the footer's size
// field when not zero.
inline Bytes Apev2(bool with_header, uint32_t declared_size = 0, const Bytes& value = {'T', 'o', 'n', 'e', 's'})
{
    Bytes item;
    LittleEndian32(item, static_cast<uint32_t>(value.size()));
    LittleEndian32(item, 0);
    for (char c : std::string("Title")) item.push_back(static_cast<uint8_t>(c));
    item.push_back(0);
    item.insert(item.end(), value.begin(), value.end());
    const uint32_t size = declared_size ? declared_size : static_cast<uint32_t>(item.size() + 32);
    const auto block = [&](bool header) {
        Bytes b = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
        LittleEndian32(b, 2000);
        LittleEndian32(b, size);
        LittleEndian32(b, 1);
        LittleEndian32(b, (with_header ? 1u << 31 : 0u) | (header ? 1u << 29 : 0u));
        b.insert(b.end(), 8, 0);
        return b;
    };
    Bytes tag;
    if (with_header) tag = block(true);
    tag.insert(tag.end(), item.begin(), item.end());
    const Bytes footer = block(false);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

} // namespace tag_builder
