/*
 * Add fills the last bucket until it holds FFramesPerBucket frames and then opens another. When
 * all BucketCount buckets are used, it first merges them pairwise, halving their number and
 * doubling FFramesPerBucket. Range finds buckets by dividing frame indices, so its answer covers
 * whole buckets.
 */
#include "FrameSizeSummary.h"

#include <algorithm>

TFrameSizeSummary::TFrameSizeSummary()
{
    FBuckets.reserve(std::size_t(BucketCount));
}

void TFrameSizeSummary::Clear()
{
    FBuckets.clear();
    FFramesPerBucket = 1;
    FInLastBucket = 0;
    FCount = 0;
    FMin = FMax = 0;
}

void TFrameSizeSummary::Add(int32_t Size)
{
    if (FBuckets.empty() || FInLastBucket == FFramesPerBucket) {
        if (int64_t(FBuckets.size()) == BucketCount) {
            // The 4097th frame of a stream merges 4096 single-frame buckets into 2048 buckets of
            // two, then opens bucket 2048 with itself.
            for (int64_t i = 0; i < BucketCount / 2; ++i) {
                const TBucket& a = FBuckets[std::size_t(2 * i)];
                const TBucket& b = FBuckets[std::size_t(2 * i + 1)];
                FBuckets[std::size_t(i)] = {std::min(a.Min, b.Min), std::max(a.Max, b.Max)};
            }
            FBuckets.resize(std::size_t(BucketCount / 2));
            FFramesPerBucket *= 2;
        }
        FBuckets.push_back({Size, Size});
        FInLastBucket = 1;
    } else {
        TBucket& bucket = FBuckets.back();
        bucket.Min = std::min(bucket.Min, Size);
        bucket.Max = std::max(bucket.Max, Size);
        ++FInLastBucket;
    }
    FMin = FCount == 0 ? Size : std::min(FMin, Size);
    FMax = FCount == 0 ? Size : std::max(FMax, Size);
    ++FCount;
}

bool TFrameSizeSummary::Range(int64_t First, int64_t Last, int32_t& Min, int32_t& Max) const
{
    First = std::max<int64_t>(First, 0);
    Last = std::min(Last, FCount - 1);
    if (First > Last)
        return false;
    // With two frames per bucket, frames 3 to 6 read buckets 1 to 3, which hold frames 2 to 7.
    const std::size_t from = std::size_t(First / FFramesPerBucket);
    const std::size_t to = std::size_t(Last / FFramesPerBucket);
    Min = FBuckets[from].Min;
    Max = FBuckets[from].Max;
    for (std::size_t i = from + 1; i <= to; ++i) {
        Min = std::min(Min, FBuckets[i].Min);
        Max = std::max(Max, FBuckets[i].Max);
    }
    return true;
}
