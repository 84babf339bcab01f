/*
 * C entry points over ContainerSession, where the opaque handle is the pointer released from
 * Open's unique_ptr and stays the caller's until cvdmx_close deletes it. Each function answers a
 * null handle or null out-pointer with nullptr, 0 or -1 rather than touching it. Open and Deliver
 * run inside catch-all blocks, so an exception surfaces as nullptr or -1. cvdmx_deliver wraps the
 * C callback and its owner pointer into a Sink.
 */
#include "CvDemuxApi.h"

#include "ContainerSession.h"

#define CVDMX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ContainerSession* AsSession(void* session)
{
    return static_cast<ContainerSession*>(session);
}

} // namespace

CVDMX_EXPORT void* cvdmx_open(const char* fileName, int32_t kind)
{
    // Kinds below 0 or above ContainerKind::MPEG2 are refused before the cast, so only that range
    // reaches Open.
    if (!fileName || kind < 0 || kind > static_cast<int32_t>(ContainerKind::MPEG2))
        return nullptr;
    try {
        // release() hands ownership to the caller; a failed Open passes through as nullptr.
        return ContainerSession::Open(fileName, static_cast<ContainerKind>(kind)).release();
    } catch (...) {
        return nullptr;
    }
}

CVDMX_EXPORT void cvdmx_close(void* session)
{
    // A null handle is harmless here, since deleting nullptr does nothing.
    delete AsSession(session);
}

CVDMX_EXPORT int32_t cvdmx_streams_count(void* session)
{
    // A null handle also gives 0, the same as a session with no streams.
    return session ? static_cast<int32_t>(AsSession(session)->Streams().size()) : 0;
}

CVDMX_EXPORT int32_t cvdmx_stream_info(void* session, int32_t index, int32_t* programID, int32_t* streamID,
                                       int32_t* mediaType)
{
    if (!session || !programID || !streamID || !mediaType)
        return -1;
    const auto& streams = AsSession(session)->Streams();
    if (index < 0 || index >= static_cast<int32_t>(streams.size()))
        return -1;
    const auto& s = streams[static_cast<std::size_t>(index)];
    *programID = s.ProgramID;
    *streamID = s.StreamID;
    *mediaType = s.MediaType;
    return 0;
}

CVDMX_EXPORT int32_t cvdmx_deliver(void* session, int32_t index, cvdmx_sink sink, void* owner)
{
    if (!session || !sink)
        return -1;
    try {
        // The lambda captures sink and owner by value and forwards every chunk; Deliver's result,
        // including a non-zero sink result ending the delivery, is returned as is.
        return AsSession(session)->Deliver(index, [=](const uint8_t* data, int32_t size) { return sink(owner, data, size); });
    } catch (...) {
        return -1;
    }
}

// Any non-zero value sets the request; only 0 clears it.
CVDMX_EXPORT void cvdmx_set_abort(void* session, int32_t abort)
{
    if (session)
        AsSession(session)->SetAbort(abort != 0);
}
