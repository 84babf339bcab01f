#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "AACFrameCache.h"
#include "AACMapTypes.h"
#include "AACUtils.h"
#include "AdtsHeaderReader.h"

class SharedReadStream;
class TAACMapperThread;

// The open file's frames as the viewer's panes read them, with offsets and lengths as numbers.
// Where the mapper has been, the frames are its map records; beyond that, the frames found in the
// file's bytes by the mapper's own rule (frame start, its sampling frequency index, tags stepped
// over), so the list, the tree, the hex pane and the graph never disagree about where a frame is.
// It reads through the window's stream and mapper, whichever are open at the time of the call.
// Used on the user-interface thread only.
class TFrameDocument {
public:
    // A scan beyond the map reads at most this much at once.
    static constexpr int32_t ScanReadSize = 1024 * 1024;

    TFrameDocument(const std::unique_ptr<SharedReadStream>& Stream, const std::unique_ptr<TAACMapperThread>& Mapper)
        : FStream(Stream), FMapper(Mapper)
    {
    }

    // The sampling frequency index a frame start must carry (-1: any): the mapper's.
    int32_t SamplingFrequencyIndex() const;
    // The map answers for FromPos: mapping has finished or got past it.
    bool Covers(int64_t FromPos) const;

    // Up to Count consecutive frames from the first at or after Offset into Frames; returns how
    // many. FirstIndex is the map index of Frames[0], or -1 while the map does not hold it.
    int ReadFrames(int64_t Offset, int Count, TAACFramePosition* Frames, int64_t& FirstIndex);

    // Reads the bytes a header at Offset may occupy (its CRC included) into Bytes. Returns the bytes
    // read (fewer at the end of the file; 0 or less when none).
    int32_t ReadHeaderBytes(int64_t Offset, uint8_t (&Bytes)[aac::AdtsHeaderWithCrcSize]) const;

private:
    // Frames from the map records from the first at or after Offset; Next is where the file
    // continues after the last of them.
    int MapFrames(int64_t Offset, int Count, TAACFramePosition* Frames, int64_t& FirstIndex, int64_t& Next);
    // Frames found in the bytes from Offset on.
    int ScanFrames(int64_t Offset, int Count, TAACFramePosition* Frames);

    const std::unique_ptr<SharedReadStream>& FStream;
    const std::unique_ptr<TAACMapperThread>& FMapper;
    std::vector<TAACMap> FRecords;
    std::vector<uint8_t> FScanBuffer;
};
