/*
 * Supplies runs of consecutive frames to the viewer's panes. ReadFrames takes frames from the
 * mapper's records while the map covers the offset, then continues with ScanFrames from the byte
 * where those records ended, and gets the run's map index from the map. Scanned frames follow the
 * mapper's frame-start test and sampling frequency index and step over tags, so both sources agree
 * on frame boundaries. FRecords and FScanBuffer are reused across calls, and the stream and mapper
 * are read through references, so each call uses whichever is open at the time.
 */
#include "FrameDocument.h"

#include <algorithm>
#include <climits>

#include "AACMapper.h"
#include "SharedReadStream.h"
#include "StreamTags.h"

int32_t TFrameDocument::SamplingFrequencyIndex() const
{
    // Without a mapper, -1 lets a frame start carry any index.
    return FMapper ? FMapper->SamplingFrequencyIndex() : -1;
}

bool TFrameDocument::Covers(int64_t FromPos) const
{
    return FMapper && (FMapper->Finished() || FromPos < FMapper->LastMappedOffset());
}

int TFrameDocument::ReadFrames(int64_t Offset, int Count, TAACFramePosition* Frames, int64_t& FirstIndex)
{
    FirstIndex = -1;
    if (!FStream || Count <= 0)
        return 0;
    int n = 0;
    int64_t next = Offset;
    if (Covers(Offset)) {
        const bool finished = FMapper->Finished(); // read first: a finished map holds every frame
        n = MapFrames(Offset, Count, Frames, FirstIndex, next);
        // A finished map holds every frame; while mapping is still running, the frames past its
        // end are scanned from Next.
        if (finished || n == Count)
            return n;
    }
    // Next is still Offset when the map did not cover it or gave no records.
    n += ScanFrames(next, Count - n, Frames + n);
    // When the map gave nothing, FirstIndex comes from the map only if the first scanned frame's
    // offset is an exact record.
    if (FirstIndex < 0 && n > 0 && FMapper) {
        int32_t index = 0;
        if (FMapper->GetAACMapRecordIndex(Frames[0].Offset, index))
            FirstIndex = index;
    }
    return n;
}

int TFrameDocument::MapFrames(int64_t Offset, int Count, TAACFramePosition* Frames, int64_t& FirstIndex, int64_t& Next)
{
    // The window moves to frame starts, so the exact lookup nearly always answers.
    int32_t index = 0;
    // When Offset is not a record start, the next record after it is used, through its own index.
    if (!FMapper->GetAACMapRecordIndex(Offset, index)) {
        TAACMap first{};
        if (!FMapper->GetAACNextMapRecord(Offset, first, true) || !FMapper->GetAACMapRecordIndex(first.Offset, index))
            return 0;
    }
    // Grows to the largest Count asked for and is kept between calls.
    FRecords.resize(std::size_t(Count));
    const int n = int(FMapper->GetMapRecords(index, Count, FRecords.data()));
    for (int i = 0; i < n; ++i) {
        const TAACMap& record = FRecords[std::size_t(i)];
        TAACFramePosition& frame = Frames[i];
        frame.Offset = record.Offset;
        frame.Size = record.FrameLength;
        // The map holds all the list shows but the ID bit; that and the fields only the tree
        // shows come from the header's own bytes.
        frame.Frame = Tadts_frame{};
        uint8_t bytes[aac::AdtsHeaderWithCrcSize];
        const int32_t read = ReadHeaderBytes(record.Offset, bytes);
        // Parsed only when at least a header without CRC was read; otherwise the header fields
        // stay zero apart from those set from the record below.
        if (read >= aac::AdtsHeaderSize)
            parse_adts_frame(bytes, read, frame.Frame);
        Tadts_fixed_header& h = frame.Frame.adts_fixed_header;
        // The record's values replace whatever the bytes gave for these fields.
        h.syncword = 0xFFF;
        h.layer = 0;
        h.profile = uint32_t(record.Profile);
        h.sampling_frequency_index = uint32_t(record.SamplingFreqIdx);
        h.channel_configuration = uint32_t(record.ChannelConf);
        frame.Frame.adts_variable_header.frame_length = uint32_t(record.FrameLength);
    }
    if (n > 0) {
        FirstIndex = index;
        // Where the file continues: the end of the last record's frame.
        Next = Frames[n - 1].Offset + Frames[n - 1].Size;
    }
    return n;
}

int TFrameDocument::ScanFrames(int64_t Offset, int Count, TAACFramePosition* Frames)
{
    if (Count <= 0)
        return 0;
    const SharedReadStream& stream = *FStream;
    // Tags are stepped over as frames are (a tag at Offset may be larger than the read); frames
    // end where the trailing tags begin.
    const int64_t start = SkipID3v2Tags(stream, Offset);
    const int64_t end = FMapper ? FMapper->TrailingTagsStart() : INT64_MAX;
    // Bounded by ScanReadSize and by the trailing tags; a nonpositive span reads nothing, and a
    // negative ReadAt result counts as 0 bytes.
    const int64_t want = std::min<int64_t>(ScanReadSize, end - start);
    FScanBuffer.resize(ScanReadSize);
    const int64_t read = want > 0 ? std::max<int64_t>(0, stream.ReadAt(start, FScanBuffer.data(), std::size_t(want))) : 0;
    const uint8_t* data = FScanBuffer.data();
    const int64_t fileSize = stream.Size();
    const int32_t index = SamplingFrequencyIndex();
    int n = 0;
    int64_t p = 0;
    // A frame is tested only while a whole header fits in the bytes read.
    while (n < Count && read - p >= aac::AdtsHeaderSize) {
        Tadts_frame header{};
        if (TAACMapperThread::IsFrameStart(data + p, int32_t(read - p), index, header)) {
            TAACFramePosition& frame = Frames[n++];
            frame.Offset = start + p;
            frame.Size = int32_t(header.adts_variable_header.frame_length);
            frame.Frame = header;
            // Jumps by the frame's length; a frame running past the buffer ends the loop.
            p += frame.Size;
            continue;
        }
        const int64_t tag = ID3v2TagSizeAt(data + p, read - p, start + p, fileSize);
        // Not a frame: skip a whole tag if one starts here, otherwise move on to the next byte
        // that could begin a frame or a tag.
        p = tag > 0 ? p + tag : SkipToFrameOrTagByte(data, p + 1, read);
    }
    return n;
}

int32_t TFrameDocument::ReadHeaderBytes(int64_t Offset, uint8_t (&Bytes)[aac::AdtsHeaderWithCrcSize]) const
{
    return FStream ? int32_t(FStream->ReadAt(Offset, Bytes, sizeof Bytes)) : 0;
}
