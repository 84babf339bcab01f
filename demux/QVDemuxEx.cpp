/*
 * Turns the library's push-style callback delivery into pull-style reads. A worker thread waits
 * for a deliver command and then runs DemuxStreamCallBack. Its callback, AcceptData, appends each
 * piece to FBuffer and blocks while there is no room, and ReadData takes bytes out on the caller's
 * thread and wakes the producer. FCriticalSection guards all shared fields, and FCommandChanged,
 * FDataAdded and FRoomMade are the three wake-ups. StopDemultiplexing withdraws or aborts a
 * command and waits for the worker to let go.
 */
#include "QVDemuxEx.h"

#include "LogDebugMessage.h"

#include <algorithm>
#include <cstring>

namespace {

TBuffer CreateBuffer()
{
    try {
        // Increment 0: when a piece does not fit, AddData grows the block only by what that piece
        // needs.
        return TBuffer(TQVDemuxEx::BufferSize, 0);
    } catch (...) {
        LogDebugMessage("tsv: Error in TQVDemuxEx.Create - cannot create buffer.");
        LogDebugMessage("tsv: Error in TQVDemuxEx.Create call...");
        throw;
    }
}

} // namespace

TQVDemuxEx::TQVDemuxEx(std::string LibraryPath) : FLibraryPath(std::move(LibraryPath)), FBuffer(CreateBuffer())
{
    try {
        FThread = std::thread([this] { Execute(); });
    } catch (...) {
        LogDebugMessage("tsv: Error in TQVDemuxEx.Create call...");
        throw;
    }
}

TQVDemuxEx::~TQVDemuxEx()
{
    try {
        bool delivering = false;
        {
            std::lock_guard lock(FCriticalSection);
            FExitEvent = true;
            // Only a delivery the worker has taken up needs the library aborted; otherwise waking
            // the worker is enough.
            delivering = FCommand != cmdIdle && FCommandTaken;
        }
        // Release a callback waiting for room before the worker is awaited.
        FRoomMade.notify_all();
        FCommandChanged.notify_all();
        if (delivering && FQvDemux)
            FQvDemux->AbortDemux(1000);
        if (FThread.joinable())
            FThread.join();
        FQvDemux.reset();
    } catch (...) {
        LogDebugMessage("tsv: Error in TQVDemuxEx.Destroy call...");
    }
}

void TQVDemuxEx::Execute()
{
    try {
        for (;;) {
            int32_t index = 0;
            {
                std::unique_lock lock(FCriticalSection);
                // Woken by a deliver command not yet taken, or by shutdown.
                FCommandChanged.wait(lock, [this] { return FExitEvent || (FCommand == cmdDeliver && !FCommandTaken); });
                if (FExitEvent)
                    return;
                // Set under the lock so StopDemultiplexing can tell a queued command from a
                // running delivery.
                FCommandTaken = true;
                index = FDemuxStreamIndex;
            }
            // Runs without the lock, because the callback needs it to store data and may wait for
            // room.
            const bool delivered = FQvDemux->DemuxStreamCallBack(index, &TQVDemuxEx::SendDataFunc, this);
            {
                std::lock_guard lock(FCriticalSection);
                FDeliveryFailed = !delivered;
                // End of stream lets ReadData return 0 once the buffer is drained; clearing
                // FCommandTaken releases StopDemultiplexing's wait.
                FEndOfStream = true;
                FCommand = cmdIdle;
                FCommandTaken = false;
            }
            FDataAdded.notify_all();
            FCommandChanged.notify_all();
        }
    } catch (...) {
        LogDebugMessage("tsv: Error in TQVDemuxEx.Execute call...");
        std::lock_guard lock(FCriticalSection);
        // The same end-of-delivery state as after a normal run, so readers and a stopping caller
        // are not left waiting.
        FEndOfStream = true;
        FCommand = cmdIdle;
        FCommandTaken = false;
        FDataAdded.notify_all();
        FCommandChanged.notify_all();
    }
}

int32_t TQVDemuxEx::SendDataFunc(void* pOwner, const uint8_t* pData, int32_t nSize)
{
    try {
        // The library gets only this static function and the owner pointer; an exception becomes
        // -1.
        return static_cast<TQVDemuxEx*>(pOwner)->AcceptData(pData, nSize);
    } catch (...) {
        LogDebugMessage("tsv: Error in SendDataFunc call...");
        return -1;
    }
}

int32_t TQVDemuxEx::AcceptData(const uint8_t* pData, int32_t nSize)
{
    if (!pData || nSize <= 0)
        return 0;
    std::unique_lock lock(FCriticalSection);
    for (;;) {
        // Checked again after each wait, so a stop releases a producer blocked for room.
        if (FCommand == cmdStop || FExitEvent)
            return 0; // stopping: the bytes are dropped
        if (FBuffer.Left() >= nSize)
            break;
        // A piece larger than the whole block would never fit: an empty buffer takes it by growing.
        if (FBuffer.Len() == 0) {
            // Resets both ends so AddData sizes the block from offset 0: with FSize 1000, a
            // 1500-byte piece grows it to 1500.
            FBuffer.Empty();
            break;
        }
        FRoomMade.wait(lock);
    }
    FBuffer.AddData(pData, nSize);
    lock.unlock();
    FDataAdded.notify_all();
    return 0;
}

bool TQVDemuxEx::LoadFile(const std::string& FileName)
{
    UnloadFile();
    // Library pairs are tried in table order; the first that loads and opens the file is kept and
    // the others are destroyed.
    for (const auto& kind : QvDemuxLibraries) {
        auto demux = std::make_unique<TQvDemux>(kind.QVDemuxLibraryName, kind.CVDemuxLibraryName);
        if (demux->LoadQVDemuxLibrary(FLibraryPath) && demux->LoadFile(FileName)) {
            FQvDemux = std::move(demux);
            return true;
        }
    }
    return false;
}

bool TQVDemuxEx::UnloadFile()
{
    if (!FQvDemux)
        return false;
    // Delivery must end before the library unloads the file.
    StopDemultiplexing();
    const bool result = FQvDemux->UnloadFile();
    FQvDemux.reset();
    return result;
}

bool TQVDemuxEx::GetStreamsCount(int32_t& pCount)
{
    return FQvDemux && FQvDemux->GetStreamsCount(pCount);
}

bool TQVDemuxEx::GetStreamMediaType(int32_t nIndex, int32_t& pProgramID, int32_t& pStreamMediaType,
                                    int32_t& pStreamID)
{
    return FQvDemux && FQvDemux->GetStreamMediaType(nIndex, pProgramID, pStreamMediaType, pStreamID);
}

std::string TQVDemuxEx::OpenedLibraryName() const
{
    return FQvDemux ? FQvDemux->QVDemuxLibraryName() : std::string();
}

bool TQVDemuxEx::LastDeliveryFailed()
{
    std::lock_guard lock(FCriticalSection);
    return FDeliveryFailed;
}

bool TQVDemuxEx::StartDemultiplexingStream(int32_t nIndex)
{
    if (!FQvDemux)
        return false;
    StopDemultiplexing();
    {
        std::lock_guard lock(FCriticalSection);
        // Bytes left from an earlier stream are dropped, and FEndOfStream false makes ReadData
        // wait for this delivery.
        FBuffer.Empty();
        FDemuxStreamIndex = nIndex;
        FEndOfStream = false;
        FDeliveryFailed = false;
        FCommandTaken = false;
        FCommand = cmdDeliver;
    }
    FCommandChanged.notify_all();
    return true;
}

int32_t TQVDemuxEx::ReadData(uint8_t* Data, int32_t Size)
{
    try {
        if (!Data || Size <= 0)
            return 0;
        std::unique_lock lock(FCriticalSection);
        // Waits for bytes or for the end; when both are there, the bytes are returned first.
        FDataAdded.wait(lock, [this] { return FBuffer.Len() > 0 || FEndOfStream; });
        // Stored bytes are drained before the end is reported.
        const int32_t n = std::min(FBuffer.Len(), Size);
        if (n == 0)
            return 0;
        std::memcpy(Data, FBuffer.Head(), static_cast<std::size_t>(n));
        // SetFirst empties the buffer once everything has been read, and Compact moves any rest to
        // the front, so Left() counts all free room.
        FBuffer.SetFirst(FBuffer.First() + n);
        FBuffer.Compact();
        lock.unlock();
        FRoomMade.notify_all();
        return n;
    } catch (...) {
        LogDebugMessage("tsv: Error in TQVDemuxEx.ReadData call...");
        return 0;
    }
}

bool TQVDemuxEx::StopDemultiplexing()
{
    {
        std::lock_guard lock(FCriticalSection);
        if (FCommand == cmdIdle)
            return true;
        // Not yet taken up by the worker: withdraw it, there is no delivery to end.
        if (FCommand == cmdDeliver && !FCommandTaken) {
            FCommand = cmdIdle;
            // Ending the stream wakes a reader that would otherwise wait for data that never
            // comes.
            FEndOfStream = true;
            FDataAdded.notify_all();
            return true;
        }
        FCommand = cmdStop;
    }
    // Wakes AcceptData so it sees cmdStop and returns, which lets the library call finish.
    FRoomMade.notify_all();
    const bool aborted = FQvDemux && FQvDemux->AbortDemux(1000);
    std::unique_lock lock(FCriticalSection);
    // Waits until the worker's delivery has returned and cleared FCommandTaken.
    FCommandChanged.wait(lock, [this] { return !FCommandTaken; });
    FCommand = cmdIdle;
    // True only when AbortDemux reported success; the worker's delivery has ended either way.
    return aborted;
}
