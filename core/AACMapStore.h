#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AACMapTypes.h"

// The frame map as packed 8-byte records in chunks (a long stream has tens of millions of frames):
// each record holds its offset as a 42-bit distance from its chunk's first frame plus the four
// header values. Records must be appended in ascending offset order. Not synchronised.
class AACMapStore {
public:
    void Append(const TAACMap& Record);
    void Clear();

    int64_t Count() const { return count_; }
    TAACMap At(int64_t Index) const;
    TAACMap Last() const { return At(count_ - 1); }
    // Copies up to Count records from index From on into Out; returns how many.
    int64_t CopyRange(int64_t From, int64_t Count, TAACMap* Out) const;
    // Index of the first record whose Offset is >= Offset (LowerBound) or > Offset (UpperBound);
    // Count() when there is none.
    int64_t LowerBound(int64_t Offset) const;
    int64_t UpperBound(int64_t Offset) const;

    // Calls Visit(record) for every record from index From on, in order.
    template <typename F> void ForEachFrom(int64_t From, F&& Visit) const
    {
        for (const Chunk& c : chunks_) {
            const int64_t end = c.FirstIndex + int64_t(c.Records.size());
            for (int64_t i = std::max(From, c.FirstIndex); i < end; ++i)
                Visit(Unpack(c.BaseOffset, c.Records[std::size_t(i - c.FirstIndex)]));
        }
    }

    // Heap bytes held by the records (capacity, not only the used part).
    std::size_t MemoryBytes() const;

    static constexpr std::size_t ChunkRecords = 65536;

private:
    struct Chunk {
        int64_t BaseOffset;
        int64_t FirstIndex;
        std::vector<uint64_t> Records;
    };
    static TAACMap Unpack(int64_t BaseOffset, uint64_t Packed);
    int64_t Bound(int64_t Offset, bool Strict) const;

    std::vector<Chunk> chunks_;
    int64_t count_ = 0;
};
