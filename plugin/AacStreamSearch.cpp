/*
 * Walks the demultiplexer's streams in index order and stops at the first one whose media type
 * falls in the AAC category.
 */
#include "AacStreamSearch.h"

#include "CVDMXMediaTypes.h"
#include "QVDemuxEx.h"

#include <cstdint>

AacStreamSearch FindAacStream(TQVDemuxEx& Demux)
{
    int32_t count = 0;
    if (!Demux.GetStreamsCount(count) || count <= 0)
        return AacStreamSearch::NoStreamsCount;
    for (int32_t index = 0; index < count; ++index) {
        int32_t programID = 0, mediaType = 0, streamID = 0;
        // A failed details query ends the walk at once, even if a later stream is AAC.
        if (!Demux.GetStreamMediaType(index, programID, mediaType, streamID))
            return AacStreamSearch::NoStreamDetails;
        if (IsMediaTypeInCategory(CVDMXMediaTypes::MTC_AAC, mediaType))
            return AacStreamSearch::Found;
    }
    return AacStreamSearch::None;
}
