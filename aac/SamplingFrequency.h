#pragma once
#include "SamplingFrequencyTable.h"

#include <cstdint>

namespace aac {

// Hz of a sampling_frequency_index; 0 for the reserved indexes, the escape value and any index past
// LastIndex (a caller that has always stopped at 8000 Hz passes 11).
constexpr int32_t SamplingFrequencyOf(int64_t index, int64_t lastIndex = int64_t(SamplingFrequencies.size()) - 1)
{
    return index >= 0 && index <= lastIndex && index < int64_t(SamplingFrequencies.size()) ? SamplingFrequencies[index]
                                                                                          : 0;
}

// The index whose nominal rate is exactly hz, or -1.
constexpr int32_t SamplingFrequencyIndexOf(int64_t hz)
{
    for (int32_t i = 0; i < int32_t(SamplingFrequencies.size()); ++i)
        if (SamplingFrequencies[i] == hz)
            return i;
    return -1;
}

} // namespace aac
