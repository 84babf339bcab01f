// The seven exports of one demultiplexer library; QVDMX_KIND selects the container kind it accepts.
#include "ContainerKind.h"
#include "CvDemuxApi.h"

#include "QvDemuxExports.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#ifndef QVDMX_KIND
#error "QVDMX_KIND must name the container kind"
#endif

// Results: TimedOut is returned only by AbortDemux.
#define QVDMX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t Ok = 0;
constexpr int32_t Failed = -1;
constexpr int32_t TimedOut = 1;

std::mutex Lock;                  // guards Session and Running
std::condition_variable Finished; // signalled when a delivery returns
// The one open session of the whole process, and whether a delivery is inside cvdmx_deliver.
void* Session = nullptr;
bool Running = false;

// Runs one delivery with the session lock released, so AbortDemux can reach it.
int32_t RunDelivery(int32_t nIndex, cvdmx_sink sink, void* owner)
{
    void* session = nullptr;
    {
        std::lock_guard guard(Lock);
        // A second concurrent delivery is refused, as is a delivery with no file loaded.
        if (!Session || Running)
            return Failed;
        session = Session;
        Running = true;
        // Clears an abort left set by an earlier AbortDemux, which would otherwise end this
        // delivery at once.
        cvdmx_set_abort(session, 0);
    }
    // The lock is released here; the session cannot be closed meanwhile, because CloseSession
    // waits for Running to turn false.
    const int32_t result = cvdmx_deliver(session, nIndex, sink, owner);
    {
        std::lock_guard guard(Lock);
        Running = false;
    }
    // Wakes CloseSession and AbortDemux, which wait for Running to be false.
    Finished.notify_all();
    return result;
}

// The caller must hold guard. The wait releases it, so the delivery thread can clear Running. A
// null Session reaches cvdmx_close, which deletes nothing.
void CloseSession(std::unique_lock<std::mutex>& guard)
{
    if (Running) {
        cvdmx_set_abort(Session, 1);
        Finished.wait(guard, [] { return !Running; });
    }
    cvdmx_close(Session);
    Session = nullptr;
}

int32_t WriteToFile(void* owner, const uint8_t* data, int32_t size)
{
    auto* file = static_cast<std::FILE*>(owner);
    // A short write returns Failed, and a non-zero sink result ends the delivery.
    return std::fwrite(data, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size) ? Ok : Failed;
}

} // namespace

QVDMX_EXPORT int32_t LoadFile(const char* pFileName)
{
    if (!pFileName)
        return Failed;
    std::unique_lock guard(Lock);
    // The library holds one file for its whole process: a delivery in progress is not cut short
    // by another user of the library opening a file.
    if (Running)
        return Failed;
    // Running is false here, so this only closes the previous file.
    CloseSession(guard);
    // On a failed open, Session stays null: the previous file is gone either way.
    Session = cvdmx_open(pFileName, QVDMX_KIND);
    return Session ? Ok : Failed;
}

QVDMX_EXPORT int32_t UnloadFile()
{
    std::unique_lock guard(Lock);
    CloseSession(guard);
    return Ok;
}

QVDMX_EXPORT int32_t GetStreamsCount(int32_t* pCount)
{
    std::lock_guard guard(Lock);
    if (!pCount || !Session)
        return Failed;
    *pCount = cvdmx_streams_count(Session);
    return Ok;
}

QVDMX_EXPORT int32_t GetStreamMediaType(int32_t nIndex, int32_t* pProgramID, int32_t* pStreamID,
                                        int32_t* pStreamMediaType)
{
    std::lock_guard guard(Lock);
    // A null Session is refused inside cvdmx_stream_info with -1.
    return cvdmx_stream_info(Session, nIndex, pProgramID, pStreamID, pStreamMediaType) == 0 ? Ok : Failed;
}

QVDMX_EXPORT int32_t DemuxStreamToFile(int32_t nIndex, const char* pFileName)
{
    if (!pFileName)
        return Failed;
    std::FILE* file = std::fopen(pFileName, "wb");
    if (!file)
        return Failed;
    const int32_t result = RunDelivery(nIndex, &WriteToFile, file);
    // The file is closed whatever the delivery's result, and both must succeed for Ok.
    const bool closed = std::fclose(file) == 0;
    return result == Ok && closed ? Ok : Failed;
}

QVDMX_EXPORT int32_t DemuxStreamCallBack(int32_t nIndex, SendDataFunc pfnSendData, void* pSendCallbackOwner)
{
    if (!pfnSendData)
        return Failed;
    return RunDelivery(nIndex, pfnSendData, pSendCallbackOwner);
}

QVDMX_EXPORT int32_t AbortDemux(int32_t nTimeOutMS)
{
    std::unique_lock guard(Lock);
    if (!Running)
        return Ok;
    cvdmx_set_abort(Session, 1);
    // A zero or negative timeout checks once without waiting. On TimedOut the abort stays set, and
    // the delivery may still end later.
    const auto wait = std::chrono::milliseconds(nTimeOutMS > 0 ? nTimeOutMS : 0);
    return Finished.wait_for(guard, wait, [] { return !Running; }) ? Ok : TimedOut;
}
