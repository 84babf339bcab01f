/*
 * Finds the ID3v2 tags ahead of ADTS frames and the trailing tags at a file's end, checking each
 * tag's claimed size against the file size. SkipID3v2Tags chains ID3v2TagSizeAt over header-sized
 * reads, TrailingTagsOffset reads one fixed window from the end, and SkipToFrameOrTagByte scans a
 * buffer for the next byte that could begin a frame or a tag.
 */
#include "StreamTags.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "SharedReadStream.h"
#include "MediaTags.h"

int64_t ID3v2TagSizeAt(const uint8_t* Data, int64_t Available, int64_t FileOffset, int64_t FileSize)
{
    // Only an 'I' can start an ID3v2 tag, so any other byte is rejected before the probe.
    if (Available <= 0 || Data[0] != 'I')
        return 0;
    int64_t size = 0;
    switch (media_tags::probe_id3v2(Data, Available, size)) {
    case media_tags::id3v2_probe::incomplete:
        // Too few bytes to decide: -1 asks for more only when the file holds more past them; at
        // the end of the file it is no tag.
        return FileOffset + Available < FileSize ? -1 : 0;
    case media_tags::id3v2_probe::tag:
        // Example: a 1000-byte tag at offset 0 of a 900-byte file overruns it and gives 0.
        return FileOffset + size <= FileSize ? size : 0;
    default:
        return 0;
    }
}

int64_t TrailingTagsOffset(const SharedReadStream& Stream)
{
    const int64_t size = Stream.Size();
    uint8_t tail[media_tags::kTrailingTagWindow];
    // Reads the last min(size, window) bytes; a zero or negative size gives no tags.
    const int64_t length = std::min<int64_t>(std::max<int64_t>(size, 0), sizeof tail);
    if (length == 0 || Stream.ReadAt(size - length, tail, std::size_t(length)) != length)
        return INT64_MAX;
    const int64_t tags = media_tags::find_trailing_tags(tail, length, size).total();
    return tags > 0 ? size - tags : INT64_MAX;
}

int64_t SkipID3v2Tags(const SharedReadStream& Stream, int64_t Offset)
{
    const int64_t size = Stream.Size();
    for (;;) {
        uint8_t header[media_tags::kId3v2HeaderSize];
        const int64_t read = Stream.ReadAt(Offset, header, sizeof header);
        // Only a header's worth is read, so an undecided -1 ends the loop just as 0 does.
        const int64_t tag = read > 0 ? ID3v2TagSizeAt(header, read, Offset, size) : 0;
        if (tag <= 0)
            return Offset;
        Offset += tag;
    }
}

int64_t SkipToFrameOrTagByte(const uint8_t* Data, int64_t P, int64_t N)
{
    if (P >= N)
        return N;
    const void* sync = std::memchr(Data + P, 0xFF, std::size_t(N - P));
    const int64_t syncAt = sync ? static_cast<const uint8_t*>(sync) - Data : N;
    // The search for 'I' stops at the first 0xFF, so whichever comes first is returned.
    const void* tag = std::memchr(Data + P, 'I', std::size_t(syncAt - P));
    return tag ? static_cast<const uint8_t*>(tag) - Data : syncAt;
}
