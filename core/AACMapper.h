#pragma once
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AACMapStore.h"
#include "AACMapTypes.h"
#include "AACUtils.h"
#include "SharedReadStream.h"

// Builds the frame map of one ADTS stream: in file mode on a worker thread reading the file
// (SetAACMapperFile), in memory mode on the caller's thread (AddMemoryBlock). Lookups, the frames
// list and the statistics may be called from another thread while the worker maps.
class TAACMapperThread {
public:
    static constexpr int32_t BlockSize = 20 * 1024 * 1024;
    // The first window of the direct searches; they widen to BlockSize.
    static constexpr int32_t SearchWindow = 64 * 1024;
    static constexpr int FrameParseTimerInterval = 1000; // milliseconds

    TAACMapperThread();
    ~TAACMapperThread(); // stops the worker within one scan step
    TAACMapperThread(const TAACMapperThread&) = delete;
    TAACMapperThread& operator=(const TAACMapperThread&) = delete;

    // EndPosition <= StartPosition maps to the end of the file.
    bool SetAACMapperFile(const std::string& FileName, int64_t StartPosition = 0, int64_t EndPosition = 0);
    // Returns true only when an error interrupted the block.
    bool AddMemoryBlock(const uint8_t* Data, int32_t Size, bool EndOfStream);

    bool GetAACNextMapRecord(int64_t Offset, TAACMap& AACMap, bool IncludeStart);
    bool GetAACPrevMapRecord(int64_t Offset, TAACMap& AACMap, bool IncludeEnd);
    bool GetAACMapRecordIndex(int64_t Offset, int32_t& Index);
    // Brings the frames list up to date; the list stays owned by the mapper.
    bool GetAACFramesList(const std::vector<TFrameListItem>*& AACFramesList);
    bool AnalyzeFrames(TFrameAnalysis& FrameAnalysis);
    bool FindAACNextFrame(int64_t Offset, TAACMap& AACMap, bool IncludeStart);
    bool FindAACPrevFrame(int64_t Offset, TAACMap& AACMap);

    // The one-second frames-list timer without an event loop of its own: while
    // FrameParseTimerEnabled() is true, a caller of GetAACFramesList on the thread that created the
    // mapper calls FrameParseTimerTick() every FrameParseTimerInterval ms (the viewer's panes read
    // the map instead, so none of them does).
    bool FrameParseTimerEnabled() const { return FFrameParseTimer.load(); }
    void FrameParseTimerTick();

    bool Finished() const { return FFinished.load(); }
    int64_t LastMappedOffset() const { return FLastOffset.load(); }
    const std::vector<TFrameListItem>& FramesList() const { return FFramesList; }
    // The graph keeps the address of this flag.
    const std::atomic<bool>& FramesListReady() const { return FFramesListReady; }
    Tadts_frame FirstADTS() const;

    // Read access to the map (MapperList).
    int64_t MapCount() const;
    bool GetMapRecord(int64_t Index, TAACMap& AACMap) const;
    // Copies up to Count records from Index on into Records, under one lock; returns how many.
    int64_t GetMapRecords(int64_t Index, int64_t Count, TAACMap* Records) const;
    // Heap bytes of the map records; divide by MapCount() for the cost of one frame.
    std::size_t MapMemoryBytes() const;

    // The only sampling frequency index taken as a frame start (-1 = any).
    int32_t SamplingFrequencyIndex() const { return Fsampling_frequency_index.load(); }
    // File mode progress: the next block to read and the end of the mapped range.
    int64_t StartPosition() const { return FStartPos.load(); }
    int64_t EndPosition() const { return FEndPos.load(); }
    // File mode: where the tags that end the file (APEv2, ID3v1) begin; nothing from there on is a frame.
    int64_t TrailingTagsStart() const { return FTrailingTagsOffset.load(); }
    // True once the worker has ended, finished or not (Finished() tells which).
    bool Terminated() const { return FTerminated.load(); }
    // Blocks until the worker has ended (at once when it never started).
    void WaitFor();

    // The map's frame start: AACValidFramePoint with the decoded header in Frame, and a frame_length
    // that steps past the header (a shorter one could not be stepped over, so it is no frame).
    static bool IsFrameStart(const uint8_t* Data, int32_t Size, int32_t SamplingFrequencyIndex, Tadts_frame& Frame);

private:
    void Execute();
    void KeepFirstFrame(const Tadts_frame& Frame);
    void Publish(std::vector<TAACMap>& Records);
    bool ScanMemory(bool EndOfStream);
    void ReserveFramesList(std::size_t Count);
    // Buffers are as large as the bytes they must hold, up to BlockSize: a worker reading small
    // pieces or a short file does not pay for whole blocks. Grows Buffer to Bytes keeping its first Keep.
    static void Reserve(std::unique_ptr<uint8_t[]>& Buffer, int64_t& Capacity, int64_t Bytes, int64_t Keep);
    bool Stopping() const { return FExitEvent.load(std::memory_order_relaxed); }

    std::atomic<bool> FExitEvent{false};
    std::string FFileName;
    AACMapStore FMapperList;
    mutable std::mutex FMapLock; // guards FMapperList and FInitialADTSFrame
    std::mutex FCriticalsection; // guards the frames-list refresh
    std::vector<TFrameListItem> FFramesList;
    std::atomic<bool> FFramesListReady{false};
    int64_t FLastFrameMap = 0;
    std::atomic<int64_t> FStartPos{0};
    std::atomic<int64_t> FEndPos{0};
    std::atomic<int64_t> FTrailingTagsOffset{INT64_MAX};
    std::atomic<int64_t> FLastOffset{0};
    std::atomic<bool> FFinished{false};
    std::unique_ptr<uint8_t[]> FBuffer;
    int64_t FBufferSize = 0;
    std::unique_ptr<uint8_t[]> FReserveBuffer;
    int64_t FReserveBufferSize = 0;
    int32_t FRemainingSize = 0;
    std::unique_ptr<SharedReadStream> FFileStream;
    std::unique_ptr<SharedReadStream> FReserveFS;
    std::mutex FReserveLock; // the direct searches share FReserveFS and FReserveBuffer
    std::atomic<bool> FFrameParseTimer{false};
    std::atomic<int32_t> Fsampling_frequency_index{-1};
    bool FFirstFrame = true;
    Tadts_frame FInitialADTSFrame{};
    std::atomic<bool> FHaveInitialFrame{false};
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};
