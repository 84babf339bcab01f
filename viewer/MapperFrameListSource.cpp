/*
 * Adapts the mapper thread's map to the frames list interface. Records are read in batches into
 * one reused buffer, and only each record's offset and frame length are kept.
 */
#include "MapperFrameListSource.h"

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
    if (Count <= 0)
        return 0;
    // The buffer only grows, so repeated reads of the same page size allocate nothing.
    if (FRecords.size() < std::size_t(Count))
        FRecords.resize(std::size_t(Count));
    const int64_t read = FMapper.GetMapRecords(Index, Count, FRecords.data());
    for (int64_t i = 0; i < read; ++i) {
        Items[i] = TFrameListItem{};
        Items[i].Offset = FRecords[std::size_t(i)].Offset;
        Items[i].Size = FRecords[std::size_t(i)].FrameLength;
    }
    return read;
}
