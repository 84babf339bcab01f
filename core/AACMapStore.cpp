/*
 * Stores frame records as 64-bit words in chunks of at most ChunkRecords, each chunk keeping the
 * absolute offset and global index of its first record. Append packs a record relative to the
 * current chunk and opens a new chunk when the current one is full or the distance exceeds 42
 * bits. At and CopyRange find a chunk by binary search on FirstIndex, while LowerBound and
 * UpperBound share Bound, which searches by offset and relies on records having been appended in
 * ascending offset order.
 */
#include "AACMapStore.h"

#include <algorithm>

namespace {

// Record layout, most significant first: distance from the chunk's base (42 bits),
// frame_length (13), profile (2), sampling_frequency_index (4), channel_configuration (3).
constexpr int DistanceShift = 22;
// The 22 low bits hold the four header fields (13 + 2 + 4 + 3), leaving 42 bits for the distance,
// so one chunk spans just under 4 TiB of file.
constexpr uint64_t MaxDistance = (uint64_t(1) << 42) - 1;

uint64_t Pack(uint64_t distance, const TAACMap& r)
{
    return (distance << DistanceShift) | (uint64_t(r.FrameLength & 0x1FFF) << 9) | (uint64_t(r.Profile & 3) << 7) |
           (uint64_t(r.SamplingFreqIdx & 0xF) << 3) | uint64_t(r.ChannelConf & 7);
}

} // namespace

TAACMap AACMapStore::Unpack(int64_t BaseOffset, uint64_t Packed)
{
    TAACMap r;
    r.Offset = BaseOffset + int64_t(Packed >> DistanceShift);
    r.FrameLength = int32_t((Packed >> 9) & 0x1FFF);
    r.Profile = int32_t((Packed >> 7) & 3);
    r.SamplingFreqIdx = int32_t((Packed >> 3) & 0xF);
    r.ChannelConf = int32_t(Packed & 7);
    return r;
}

void AACMapStore::Append(const TAACMap& Record)
{
    // A new chunk when the last is full or the distance no longer fits (terabytes of non-frame data).
    if (chunks_.empty() || chunks_.back().Records.size() >= ChunkRecords ||
        uint64_t(Record.Offset - chunks_.back().BaseOffset) > MaxDistance) {
        // FirstIndex is the count before this record, so indexes run on without gaps across
        // chunks, and the record that opens a chunk packs a distance of 0.
        chunks_.push_back(Chunk{Record.Offset, count_, {}});
    }
    Chunk& chunk = chunks_.back();
    chunk.Records.push_back(Pack(uint64_t(Record.Offset - chunk.BaseOffset), Record));
    ++count_;
}

void AACMapStore::Clear()
{
    chunks_.clear();
    count_ = 0;
}

TAACMap AACMapStore::At(int64_t Index) const
{
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), Index,
                               [](int64_t index, const Chunk& c) { return index < c.FirstIndex; });
    // upper_bound yields the first chunk starting after Index, so the chunk before it holds Index,
    // which must lie in [0, Count()). With 65536-record chunks, index 70000 is slot 4464 of the
    // second chunk.
    const Chunk& chunk = *(it - 1);
    return Unpack(chunk.BaseOffset, chunk.Records[std::size_t(Index - chunk.FirstIndex)]);
}

int64_t AACMapStore::CopyRange(int64_t From, int64_t Count, TAACMap* Out) const
{
    if (From < 0 || From >= count_ || Count <= 0)
        return 0;
    const int64_t last = std::min(count_, From + Count);
    auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), From,
                                  [](int64_t index, const Chunk& c) { return index < c.FirstIndex; }) - 1;
    int64_t copied = 0;
    for (; chunk != chunks_.end() && chunk->FirstIndex < last; ++chunk) {
        const int64_t end = std::min(last, chunk->FirstIndex + int64_t(chunk->Records.size()));
        for (int64_t i = std::max(From, chunk->FirstIndex); i < end; ++i)
            Out[copied++] = Unpack(chunk->BaseOffset, chunk->Records[std::size_t(i - chunk->FirstIndex)]);
    }
    return copied;
}

int64_t AACMapStore::Bound(int64_t Offset, bool Strict) const
{
    auto before = [Strict](int64_t recordOffset, int64_t offset) {
        return Strict ? recordOffset <= offset : recordOffset < offset;
    };
    // The first chunk whose last record is not before Offset holds the answer.
    auto chunk = std::partition_point(chunks_.begin(), chunks_.end(), [&](const Chunk& c) {
        // A chunk's last record has its largest offset, so this test holds for a leading run of
        // chunks, as partition_point requires.
        return before(Unpack(c.BaseOffset, c.Records.back()).Offset, Offset);
    });
    if (chunk == chunks_.end())
        return count_;
    auto record = std::partition_point(chunk->Records.begin(), chunk->Records.end(), [&](uint64_t packed) {
        return before(Unpack(chunk->BaseOffset, packed).Offset, Offset);
    });
    // For record offsets 0, 300 and 600 and an Offset of 300, LowerBound gives 1 and UpperBound
    // gives 2.
    return chunk->FirstIndex + (record - chunk->Records.begin());
}

int64_t AACMapStore::LowerBound(int64_t Offset) const
{
    return Bound(Offset, false);
}

int64_t AACMapStore::UpperBound(int64_t Offset) const
{
    return Bound(Offset, true);
}

std::size_t AACMapStore::MemoryBytes() const
{
    std::size_t bytes = chunks_.capacity() * sizeof(Chunk);
    for (const Chunk& c : chunks_)
        bytes += c.Records.capacity() * sizeof(uint64_t);
    return bytes;
}
