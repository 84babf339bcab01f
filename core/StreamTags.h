#pragma once
#include <cstdint>

class SharedReadStream;

// The tags around a stream's ADTS frames, as the analysis core meets them: the frame scans step
// over an ID3v2 tag as over a frame and stop where the trailing tags (APEv2, ID3v1) begin. A tag
// that claims more bytes than the file holds is no tag.

// Bytes of the ID3v2 tag starting at Data (at FileOffset of a file of FileSize bytes); 0 when none
// starts there, -1 when the Available bytes cannot tell yet.
int64_t ID3v2TagSizeAt(const uint8_t* Data, int64_t Available, int64_t FileOffset, int64_t FileSize);

// Offset at which the trailing tags of the stream begin; INT64_MAX when it has none.
int64_t TrailingTagsOffset(const SharedReadStream& Stream);

// Offset just past the ID3v2 tags that start at Offset, one after the other; Offset when none does.
int64_t SkipID3v2Tags(const SharedReadStream& Stream, int64_t Offset);

// The next position at or after P (below N) that may start a frame or a tag; N when there is none.
int64_t SkipToFrameOrTagByte(const uint8_t* Data, int64_t P, int64_t N);
