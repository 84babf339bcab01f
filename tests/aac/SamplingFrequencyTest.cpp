/*
 * Checks the index-to-rate lookup under a caller's highest accepted index, and the reverse lookup.
 * An index outside the table or above lastIndex gives 0, so 7350 Hz counts only when lastIndex
 * reaches 12; a rate not in the table gives -1.
 */
#include "SamplingFrequency.h"

#include <gtest/gtest.h>

TEST(SamplingFrequency, IndexesAndTheirRates)
{
    struct Case {
        int64_t index, lastIndex;
        int32_t hz;
    };
    for (const Case& c : {Case{0, 12, 96000}, Case{4, 12, 44100}, Case{11, 12, 8000}, Case{12, 12, 7350},
                          Case{12, 11, 0}, Case{11, 11, 8000}, Case{13, 12, 0}, Case{15, 12, 0}, Case{-1, 12, 0},
                          Case{16, 15, 0}})
        EXPECT_EQ(aac::SamplingFrequencyOf(c.index, c.lastIndex), c.hz) << c.index << " up to " << c.lastIndex;
    EXPECT_EQ(aac::SamplingFrequencyIndexOf(7350), 12);
    EXPECT_EQ(aac::SamplingFrequencyIndexOf(44100), 4);
    EXPECT_EQ(aac::SamplingFrequencyIndexOf(44000), -1);
}
