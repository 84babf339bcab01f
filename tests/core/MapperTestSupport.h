#pragma once
#include <cstdint>
#include <vector>

#include "AACMapper.h"

// The offsets of the frames a mapper holds, in map order.
inline std::vector<int64_t> MappedOffsets(const TAACMapperThread& mapper)
{
    std::vector<int64_t> offsets;
    TAACMap r{};
    for (int64_t i = 0; mapper.GetMapRecord(i, r); ++i)
        offsets.push_back(r.Offset);
    return offsets;
}
