// A scripted demultiplexer library for the binding's tests: it "opens" any file whose name ends
// in ".fake" and delivers a numbered byte pattern (byte i = i * 7 + i / 251, mod 256) in pieces.
#include "QvDemuxExports.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int64_t> TotalBytes {0};
std::atomic<int32_t> PieceSize {65536};
std::atomic<bool> IgnoreAbort {false};
std::atomic<bool> Abort {false};
std::atomic<bool> Running {false};
std::atomic<int64_t> Offered {0};   // bytes handed to the callback, the piece in it included
std::atomic<int64_t> Delivered {0}; // bytes whose callback has returned
std::atomic<int32_t> Deliveries {0};
bool Loaded = false;

// Changes of Running, Offered and Delivered are made under this lock and announced, so the
// waits below see every one.
std::mutex ProgressLock;
std::condition_variable ProgressChanged;

template <typename Change>
void Announce(Change change)
{
    {
        std::lock_guard lock(ProgressLock);
        change();
    }
    ProgressChanged.notify_all();
}

bool WaitFor(const std::atomic<int64_t>& counter, int64_t bytes, int32_t timeoutMs)
{
    std::unique_lock lock(ProgressLock);
    return ProgressChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return counter >= bytes; });
}

} // namespace

FAKE_EXPORT uint8_t FakePatternByte(int64_t i)
{
    return static_cast<uint8_t>(i * 7 + i / 251);
}

// Test control: what the next delivery sends.
FAKE_EXPORT void FakeSetup(int64_t totalBytes, int32_t pieceSize, int32_t ignoreAbort)
{
    TotalBytes = totalBytes;
    PieceSize = pieceSize;
    IgnoreAbort = ignoreAbort != 0;
    Announce([] {
        Offered = 0;
        Delivered = 0;
    });
    Deliveries = 0;
}

FAKE_EXPORT int64_t FakeDelivered()
{
    return Delivered;
}

// Test control: waits until the callback has returned for that many bytes; 0 when the time ran out.
FAKE_EXPORT int32_t FakeWaitDelivered(int64_t bytes, int32_t timeoutMs)
{
    return WaitFor(Delivered, bytes, timeoutMs) ? 1 : 0;
}

// Test control: waits until that many bytes were handed to the callback; 0 when the time ran out.
FAKE_EXPORT int32_t FakeWaitOffered(int64_t bytes, int32_t timeoutMs)
{
    return WaitFor(Offered, bytes, timeoutMs) ? 1 : 0;
}

FAKE_EXPORT int32_t FakeDeliveries()
{
    return Deliveries;
}

FAKE_EXPORT int32_t LoadFile(const char* pFileName)
{
    const std::string_view name = pFileName ? pFileName : "";
    Loaded = name.size() > 5 && name.substr(name.size() - 5) == ".fake";
    return Loaded ? 0 : -1;
}

FAKE_EXPORT int32_t UnloadFile()
{
    Loaded = false;
    return 0;
}

FAKE_EXPORT int32_t GetStreamsCount(int32_t* pCount)
{
    if (!Loaded)
        return -1;
    *pCount = 2;
    return 0;
}

FAKE_EXPORT int32_t GetStreamMediaType(int32_t nIndex, int32_t* pProgramID, int32_t* pStreamID,
                                       int32_t* pStreamMediaType)
{
    if (!Loaded || nIndex < 0 || nIndex > 1)
        return -1;
    *pProgramID = 1;
    *pStreamID = 256 + nIndex;
    *pStreamMediaType = nIndex == 0 ? 3 : 141;
    return 0;
}

FAKE_EXPORT int32_t DemuxStreamToFile(int32_t, const char*)
{
    return -1;
}

FAKE_EXPORT int32_t DemuxStreamCallBack(int32_t, SendDataFunc pfnSendData, void* pSendCallbackOwner)
{
    ++Deliveries;
    Abort = false;
    Announce([] { Running = true; });
    std::vector<uint8_t> piece;
    const int64_t total = TotalBytes;
    for (int64_t pos = 0; pos < total; pos += static_cast<int64_t>(piece.size())) {
        if (Abort && !IgnoreAbort)
            break;
        piece.resize(static_cast<std::size_t>(std::min<int64_t>(PieceSize, total - pos)));
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = FakePatternByte(pos + static_cast<int64_t>(i));
        const auto size = static_cast<int64_t>(piece.size());
        Announce([size] { Offered += size; });
        if (pfnSendData(pSendCallbackOwner, piece.data(), static_cast<int32_t>(size)) != 0)
            break;
        Announce([size] { Delivered += size; });
    }
    Announce([] { Running = false; });
    return 0;
}

#ifndef FAKE_WITHOUT_ABORT
FAKE_EXPORT int32_t AbortDemux(int32_t nTimeOutMS)
{
    if (IgnoreAbort)
        return 1;
    Abort = true;
    std::unique_lock lock(ProgressLock);
    const bool ended = ProgressChanged.wait_for(lock, std::chrono::milliseconds(std::max(nTimeOutMS, 0)),
                                                [] { return !Running; });
    return ended ? 0 : 1;
}
#endif
