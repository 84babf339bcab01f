#include "MapperFrameListSource.h"

#include <vector>

#include "AACMapper.h"

int64_t TMapperFrameListSource::Count() const
{
    return FMapper.MapCount();
}

// A worker that ended early (its file gone) maps nothing more either.
bool TMapperFrameListSource::Complete() const
{
    return FMapper.Finished() || FMapper.Terminated();
}

int64_t TMapperFrameListSource::Read(int64_t Index, int64_t Count, TFrameListItem* Items) const
{
    std::vector<TAACMap> records(std::size_t(std::max<int64_t>(0, Count)));
    const int64_t read = FMapper.GetMapRecords(Index, Count, records.data());
    for (int64_t i = 0; i < read; ++i) {
        Items[i] = TFrameListItem{};
        Items[i].Offset = records[std::size_t(i)].Offset;
        Items[i].Size = records[std::size_t(i)].FrameLength;
    }
    return read;
}
