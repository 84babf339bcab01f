#include "AACMapper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "AdtsHeaderReader.h"
#include "FileUtils.h"
#include "LogDebugMessage.h"
#include "StreamTags.h"

namespace {

using aac::AdtsHeaderSize;
// Where more data follows, a position is judged only once a header with its CRC fits behind it and
// the scan resumes there with the next read, so a frame starting in a read's last bytes is not lost.
using aac::AdtsHeaderWithCrcSize;
// The worker reads this much at a time: small enough to stay in the CPU cache between the read
// and the scan, and large enough to keep system calls rare. Its records go to the map once a piece.
constexpr int64_t ReadPieceSize = 128 * 1024;

TAACMap MakeRecord(int64_t Offset, const Tadts_frame& Frame)
{
    return TAACMap{Offset, int32_t(Frame.adts_fixed_header.profile), int32_t(Frame.adts_fixed_header.sampling_frequency_index),
                   int32_t(Frame.adts_fixed_header.channel_configuration),
                   int32_t(Frame.adts_variable_header.frame_length)};
}

} // namespace

TAACMapperThread::TAACMapperThread() = default;

TAACMapperThread::~TAACMapperThread()
{
    FExitEvent.store(true);
    if (FThread.joinable())
        FThread.join();
}

void TAACMapperThread::WaitFor()
{
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

bool TAACMapperThread::IsFrameStart(const uint8_t* Data, int32_t Size, int32_t SamplingFrequencyIndex,
                                    Tadts_frame& Frame)
{
    Frame = Tadts_frame{};
    return ReadAACFramePoint(Data, Size, SamplingFrequencyIndex, Frame) &&
           Frame.adts_variable_header.frame_length >= AdtsHeaderSize;
}

void TAACMapperThread::KeepFirstFrame(const Tadts_frame& Frame)
{
    if (FHaveInitialFrame.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(FMapLock);
    FInitialADTSFrame = Frame;
    FHaveInitialFrame.store(true);
}

void TAACMapperThread::Publish(std::vector<TAACMap>& Records)
{
    if (Records.empty())
        return;
    {
        std::lock_guard lock(FMapLock);
        for (const TAACMap& r : Records)
            FMapperList.Append(r);
    }
    FLastOffset.store(Records.back().Offset);
    Records.clear();
}

bool TAACMapperThread::SetAACMapperFile(const std::string& FileName, int64_t StartPosition, int64_t EndPosition)
{
    try {
        if (!FileExists(FileName))
            return false;
        if (FThread.joinable())
            throw std::logic_error("mapper already started");
        FFileName = FileName;
        int32_t index = -1;
        IsAACES(FileName, index);
        Fsampling_frequency_index.store(index);
        FStartPos.store(std::max<int64_t>(StartPosition, 0));
        FFileStream = std::make_unique<SharedReadStream>();
        FReserveFS = std::make_unique<SharedReadStream>();
        if (!FFileStream->Open(FileName) || !FReserveFS->Open(FileName))
            throw std::runtime_error("cannot open");
        FEndPos.store(EndPosition > StartPosition ? EndPosition : FFileStream->Size());
        FTrailingTagsOffset.store(TrailingTagsOffset(*FFileStream));
        // The worker holds one piece and the few bytes of the last it could not judge yet.
        Reserve(FBuffer, FBufferSize, ReadPieceSize + 2 * AdtsHeaderWithCrcSize, 0);
        FThread = std::thread([this] {
            Execute();
            FTerminated.store(true);
        });
        return true;
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.SetAACMapperList call...");
        if (!FThread.joinable()) {
            FFileStream.reset();
            FReserveFS.reset();
        }
        return false;
    }
}

void TAACMapperThread::Execute()
{
    try {
        if (!FileExists(FFileName))
            return;
        if (!FFileStream || !FFileStream->IsOpen()) {
            LogDebugMessage("Error in TAACMapperThread.Execute - filestream is not open.");
            FFinished.store(true);
            return;
        }
        const int32_t index = Fsampling_frequency_index.load();
        const int64_t end = std::min(FEndPos.load(), FTrailingTagsOffset.load());
        const int64_t fileSize = FFileStream->Size();
        uint8_t* buffer = FBuffer.get();
        std::vector<TAACMap> batch;

        // One continuous scan over the range, read in cache-sized pieces into the start of FBuffer.
        // Only a header's bytes must be contiguous, so each piece keeps just the unjudged tail of
        // the last one. Inside the range a position is judged once a header with its CRC fits
        // behind it; at the end of the range or file, down to the last seven bytes.
        int64_t base = FStartPos.load(); // file offset of buffer[0]
        int64_t have = 0;
        int64_t p = 0;
        bool atEnd = false;
        while (true) {
            if (p >= have) {
                base += p;
                have = 0;
            } else {
                std::memmove(buffer, buffer + p, std::size_t(have - p));
                have -= p;
                base += p;
            }
            p = 0;
            FStartPos.store(base);
            const int64_t want = std::min<int64_t>(ReadPieceSize, end - (base + have));
            const int64_t got = want > 0 ? FFileStream->ReadAt(base + have, buffer + have, std::size_t(want)) : 0;
            if (got < 0)
                throw std::runtime_error("read failed");
            have += got;
            atEnd = got < want || base + have >= end;
            const int64_t keep = atEnd ? AdtsHeaderSize : AdtsHeaderWithCrcSize;
            while (have - p >= keep) {
                if (Stopping())
                    return;
                Tadts_frame frame;
                if (IsFrameStart(buffer + p, int32_t(have - p), index, frame)) {
                    KeepFirstFrame(frame);
                    batch.push_back(MakeRecord(base + p, frame));
                    p += frame.adts_variable_header.frame_length;
                    continue;
                }
                const int64_t tag = ID3v2TagSizeAt(buffer + p, have - p, base + p, fileSize);
                if (tag < 0 && !atEnd)
                    break; // the tag's header continues in the next piece
                if (tag > 0)
                    p += tag;
                else
                    p = std::min(SkipToFrameOrTagByte(buffer, p + 1, have), have - keep + 1);
            }
            Publish(batch);
            if (atEnd)
                break;
        }
        FFinished.store(true);
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.Execute call...");
    }
}

bool TAACMapperThread::AddMemoryBlock(const uint8_t* Data, int32_t Size, bool EndOfStream)
{
    try {
        if (Size < 0 || (Size > 0 && Data == nullptr))
            return true;
        // Larger blocks than the buffer holds are mapped in pieces.
        int32_t done = 0;
        do {
            const int32_t piece = std::min(Size - done, BlockSize - FRemainingSize);
            Reserve(FBuffer, FBufferSize, FRemainingSize + piece, FRemainingSize);
            if (piece > 0)
                std::memcpy(FBuffer.get() + FRemainingSize, Data + done, std::size_t(piece));
            FRemainingSize += piece;
            done += piece;
            if (!ScanMemory(EndOfStream && done == Size))
                return false;
        } while (done < Size);
        if (EndOfStream)
            FFinished.store(true);
        return false;
    } catch (...) {
        return true;
    }
}

// Scans the carried and new bytes at the start of FBuffer and keeps what cannot be judged yet.
// At the end of the stream an incomplete last frame is mapped from its header, as in file mode.
bool TAACMapperThread::ScanMemory(bool EndOfStream)
{
    uint8_t* buffer = FBuffer.get();
    int64_t p = 0;
    int64_t n = FRemainingSize;
    std::vector<TAACMap> records;
    const int64_t keep = EndOfStream ? AdtsHeaderSize - 1 : AdtsHeaderWithCrcSize - 1;
    int64_t offset = FLastOffset.load();
    while (n > keep) {
        if (Stopping())
            return false;
        Tadts_frame frame;
        if (IsFrameStart(buffer + p, int32_t(n), Fsampling_frequency_index.load(), frame)) {
            if (FFirstFrame) {
                Fsampling_frequency_index.store(int32_t(frame.adts_fixed_header.sampling_frequency_index));
                FFirstFrame = false;
            }
            KeepFirstFrame(frame);
            const int64_t length = frame.adts_variable_header.frame_length;
            if (length > n && !EndOfStream)
                break;
            records.push_back(MakeRecord(offset, frame));
            if (length > n) {
                offset += n;
                p += n;
                n = 0;
                break;
            }
            p += length;
            n -= length;
            offset += length;
        } else {
            // A tag waits for its last byte (at most half the buffer); at the end of the stream a
            // cut one is no tag.
            const int64_t tag = ID3v2TagSizeAt(buffer + p, n, 0, EndOfStream ? n : BlockSize / 2);
            if (tag < 0 || tag > n)
                break;
            const int64_t end = p + n;
            const int64_t step = tag > 0 ? tag : std::min(SkipToFrameOrTagByte(buffer, p + 1, end), end - keep) - p;
            p += step;
            n -= step;
            offset += step;
        }
    }
    {
        std::lock_guard lock(FMapLock);
        for (const TAACMap& r : records)
            FMapperList.Append(r);
    }
    FLastOffset.store(offset);
    if (EndOfStream) {
        FRemainingSize = 0;
    } else {
        std::memmove(buffer, buffer + p, std::size_t(n));
        FRemainingSize = int32_t(n);
    }
    return true;
}

bool TAACMapperThread::GetAACNextMapRecord(int64_t Offset, TAACMap& AACMap, bool IncludeStart)
{
    try {
        if (Offset >= FLastOffset.load())
            return false;
        std::lock_guard lock(FMapLock);
        const int64_t i = IncludeStart ? FMapperList.LowerBound(Offset) : FMapperList.UpperBound(Offset);
        if (i >= FMapperList.Count())
            return false;
        AACMap = FMapperList.At(i);
        return true;
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.GetAACNextMapRecord call...");
        return false;
    }
}

bool TAACMapperThread::GetAACPrevMapRecord(int64_t Offset, TAACMap& AACMap, bool IncludeEnd)
{
    try {
        std::lock_guard lock(FMapLock);
        if (Offset > FLastOffset.load()) {
            if (!FFinished.load() || FMapperList.Count() == 0)
                return false;
            AACMap = FMapperList.Last();
            return true;
        }
        const int64_t i = IncludeEnd ? FMapperList.UpperBound(Offset) : FMapperList.LowerBound(Offset);
        if (i >= FMapperList.Count())
            return false;
        AACMap = FMapperList.At(i == 0 ? 0 : i - 1);
        return true;
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.GetAACPrevMapRecord call...");
        return false;
    }
}

bool TAACMapperThread::GetAACMapRecordIndex(int64_t Offset, int32_t& Index)
{
    try {
        std::lock_guard lock(FMapLock);
        const int64_t i = FMapperList.LowerBound(Offset);
        if (i >= FMapperList.Count() || FMapperList.At(i).Offset != Offset || i > INT32_MAX)
            return false;
        Index = int32_t(i);
        return true;
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.GetAACMapRecordIndex call...");
        return false;
    }
}

void TAACMapperThread::Reserve(std::unique_ptr<uint8_t[]>& Buffer, int64_t& Capacity, int64_t Bytes, int64_t Keep)
{
    if (Bytes <= Capacity)
        return;
    const int64_t capacity = std::min<int64_t>(BlockSize, std::max(Bytes, 2 * Capacity));
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(capacity));
    if (Keep > 0)
        std::memcpy(grown.get(), Buffer.get(), std::size_t(Keep));
    Buffer = std::move(grown);
    Capacity = capacity;
}

// The timer extends the list every second: grow geometrically, not to each new count.
void TAACMapperThread::ReserveFramesList(std::size_t Count)
{
    if (Count > FFramesList.capacity())
        FFramesList.reserve(std::max(Count, FFramesList.capacity() * 2));
}

bool TAACMapperThread::GetAACFramesList(const std::vector<TFrameListItem>*& AACFramesList)
{
    try {
        // Read before copying: a list marked ready must hold every frame.
        const bool finished = FFinished.load();
        FFrameParseTimer.store(!finished);
        if (FFramesListReady.load()) {
            AACFramesList = &FFramesList;
            return true;
        }
        std::lock_guard listLock(FCriticalsection);
        {
            std::lock_guard mapLock(FMapLock);
            ReserveFramesList(std::size_t(FMapperList.Count()));
            FMapperList.ForEachFrom(FLastFrameMap, [this](const TAACMap& r) {
                TFrameListItem item;
                item.Offset = r.Offset;
                item.Size = r.FrameLength;
                FFramesList.push_back(item);
            });
            FLastFrameMap = FMapperList.Count();
        }
        AACFramesList = &FFramesList;
        FFramesListReady.store(finished);
        return true;
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.GetFramesList call...");
        return false;
    }
}

void TAACMapperThread::FrameParseTimerTick()
{
    if (!FFrameParseTimer.load())
        return;
    const std::vector<TFrameListItem>* list = nullptr;
    GetAACFramesList(list);
}

bool TAACMapperThread::AnalyzeFrames(TFrameAnalysis& FrameAnalysis)
{
    try {
        if (!FFinished.load()) {
            LogDebugMessage("Error in TAACMapperThread.AnalyzeFrames - file is not mapped.");
            return false;
        }
        // Straight from the map: the frames list would hold 32 bytes more per frame of a stream
        // that may have tens of millions of them.
        TFrameAnalysis a{};
        a.MinFrameSize = INT32_MAX;
        a.MaxFrameSize = 0;
        int64_t frames = 0;
        {
            std::lock_guard<std::mutex> lock(FMapLock);
            FMapperList.ForEachFrom(0, [&](const TAACMap& map) {
                a.MinFrameSize = std::min(a.MinFrameSize, map.FrameLength);
                a.MaxFrameSize = std::max(a.MaxFrameSize, map.FrameLength);
                a.TotalFrameSize += map.FrameLength;
                ++frames;
            });
        }
        if (frames == 0)
            return false;
        a.TotalFrameCount = int32_t(std::min<int64_t>(frames, INT32_MAX));
        // nearbyint rounds half to even in the default rounding mode.
        a.AvgFrameSize = int32_t(std::nearbyint(double(a.TotalFrameSize) / double(frames)));
        const int32_t frequency = GetAACSamplingFrequency(Fsampling_frequency_index.load());
        if (frequency > 0) {
            const double framesPerSecond = frequency / 1024.0;
            a.AvgBitRate = a.AvgFrameSize * 8 * framesPerSecond;
            a.MaxBitRate = a.MaxFrameSize * 8 * framesPerSecond;
            a.MinBitRate = a.MinFrameSize * 8 * framesPerSecond;
            a.TotalDuration = double(frames) / framesPerSecond;
        }
        FrameAnalysis = a;
        return true;
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.AnalyzeFrames call...");
        return false;
    }
}

bool TAACMapperThread::FindAACNextFrame(int64_t Offset, TAACMap& AACMap, bool IncludeStart)
{
    try {
        std::lock_guard lock(FReserveLock);
        if (!FileExists(FFileName))
            return false;
        if (!FReserveFS || !FReserveFS->IsOpen()) {
            LogDebugMessage("Error in TAACMapperThread.FindAACNextNALUnit - filestream is not open.");
            return false;
        }
        const int32_t index = Fsampling_frequency_index.load();
        const int64_t fileSize = FReserveFS->Size();
        const int64_t tagsStart = FTrailingTagsOffset.load();
        // The next frame is mostly a few hundred bytes on: the window starts small and doubles up to
        // a block, so a search per visible row does not read a block each.
        int64_t window = SearchWindow;
        for (int64_t start = std::max<int64_t>(Offset, 0);; window = std::min<int64_t>(window * 2, BlockSize)) {
            const int64_t want = std::min({window, tagsStart - start, fileSize < 0 ? window : fileSize - start});
            Reserve(FReserveBuffer, FReserveBufferSize, want, 0);
            uint8_t* buffer = FReserveBuffer.get();
            const int64_t read = want > 0 ? FReserveFS->ReadAt(start, buffer, std::size_t(want)) : 0;
            if (read < AdtsHeaderSize)
                return false;
            const bool more = read == window;
            const int64_t keep = more ? AdtsHeaderWithCrcSize : AdtsHeaderSize;
            int64_t p = 0;
            while (read - p >= keep) {
                Tadts_frame frame;
                if (!IsFrameStart(buffer + p, int32_t(read - p), index, frame)) {
                    const int64_t tag = ID3v2TagSizeAt(buffer + p, read - p, start + p, fileSize);
                    if (tag < 0 && more)
                        break;
                    p = tag > 0 ? p + tag : std::min(SkipToFrameOrTagByte(buffer, p + 1, read), read - keep + 1);
                    continue;
                }
                if (start + p == Offset && !IncludeStart) {
                    p += frame.adts_variable_header.frame_length;
                    continue;
                }
                AACMap = MakeRecord(start + p, frame);
                return true;
            }
            if (!more)
                return false;
            start += p;
        }
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.FindAACNextNALUnit call...");
        return false;
    }
}

bool TAACMapperThread::FindAACPrevFrame(int64_t Offset, TAACMap& AACMap)
{
    try {
        std::lock_guard lock(FReserveLock);
        if (!FileExists(FFileName))
            return false;
        if (!FReserveFS || !FReserveFS->IsOpen()) {
            LogDebugMessage("Error in TAACMapperThread.FindAACPrevNALUnit - filestream is not open.");
            return false;
        }
        // Nothing after the trailing tags' start is searched backward from.
        Offset = std::min(Offset, FTrailingTagsOffset.load());
        if (Offset <= AdtsHeaderSize)
            return false;
        // The block before Offset, read in windows that end at Offset and double from a small one:
        // the nearest frame start is mostly found in the first. Each window tests only the positions
        // below those the smaller one tested.
        const int32_t index = Fsampling_frequency_index.load();
        int64_t tested = INT64_MAX; // the lowest position tested so far
        for (int64_t window = SearchWindow;; window = std::min<int64_t>(window * 2, BlockSize)) {
            const int64_t start = std::max<int64_t>(Offset - window, 0);
            const int64_t length = Offset - start;
            Reserve(FReserveBuffer, FReserveBufferSize, length, 0);
            const int64_t read = FReserveFS->ReadAt(start, FReserveBuffer.get(), std::size_t(length));
            if (read <= AdtsHeaderSize)
                return false;
            for (int64_t p = std::min(read - AdtsHeaderSize, tested - start - 1); p >= 0; --p) {
                Tadts_frame frame;
                if (IsFrameStart(FReserveBuffer.get() + p, int32_t(read - p), index, frame)) {
                    AACMap = MakeRecord(start + p, frame);
                    return true;
                }
            }
            if (start == 0 || window == BlockSize)
                return false;
            tested = start;
        }
    } catch (...) {
        LogDebugMessage("Error in TAACMapperThread.FindAACPrevNALUnit call...");
        return false;
    }
}

Tadts_frame TAACMapperThread::FirstADTS() const
{
    std::lock_guard lock(FMapLock);
    return FInitialADTSFrame;
}

int64_t TAACMapperThread::MapCount() const
{
    std::lock_guard lock(FMapLock);
    return FMapperList.Count();
}

bool TAACMapperThread::GetMapRecord(int64_t Index, TAACMap& AACMap) const
{
    std::lock_guard lock(FMapLock);
    if (Index < 0 || Index >= FMapperList.Count())
        return false;
    AACMap = FMapperList.At(Index);
    return true;
}

int64_t TAACMapperThread::GetMapRecords(int64_t Index, int64_t Count, TAACMap* Records) const
{
    std::lock_guard lock(FMapLock);
    return FMapperList.CopyRange(Index, Count, Records);
}

std::size_t TAACMapperThread::MapMemoryBytes() const
{
    std::lock_guard lock(FMapLock);
    return FMapperList.MemoryBytes();
}
