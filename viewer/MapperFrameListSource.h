#pragma once
#include <vector>

#include "AACMapTypes.h"
#include "FrameListSource.h"

class TAACMapperThread;

// The mapper's frames list read straight from its map: item i is map record i (its offset and
// length), without the copy of the map the mapper would otherwise make for the graph. Read from
// one thread at a time (it reuses one buffer).
class TMapperFrameListSource : public TFrameListSource {
public:
    explicit TMapperFrameListSource(const TAACMapperThread& Mapper) : FMapper(Mapper) {}

    int64_t Count() const override;
    bool Complete() const override;
    int64_t Read(int64_t Index, int64_t Count, TFrameListItem* Items) const override;

private:
    const TAACMapperThread& FMapper;
    mutable std::vector<TAACMap> FRecords;
};
