#pragma once
#include <cstdint>
#include <vector>

// The smallest and largest frame size over ranges of consecutive frames, in a fixed number of
// buckets whatever the length of the stream: when the buckets are full, neighbours merge and each
// bucket covers twice as many frames. Frames are added in order, as the graph gains bars.
class TFrameSizeSummary {
public:
    static constexpr int64_t BucketCount = 4096;

    TFrameSizeSummary();

    void Clear();
    void Add(int32_t Size);

    int64_t Count() const { return FCount; }
    // Over all frames; both 0 when there are none.
    int32_t Min() const { return FCount > 0 ? FMin : 0; }
    int32_t Max() const { return FCount > 0 ? FMax : 0; }
    // Over frames First to Last (inclusive), widened to whole buckets; false when none is there.
    bool Range(int64_t First, int64_t Last, int32_t& Min, int32_t& Max) const;
    int64_t FramesPerBucket() const { return FFramesPerBucket; }

private:
    struct TBucket {
        int32_t Min;
        int32_t Max;
    };

    std::vector<TBucket> FBuckets;
    int64_t FFramesPerBucket = 1;
    int64_t FInLastBucket = 0; // frames in the last bucket so far
    int64_t FCount = 0;
    int32_t FMin = 0;
    int32_t FMax = 0;
};
