#pragma once
#include <cstdint>

// The shared demultiplexing core as the kind libraries call it: exported by the companion
// libraries, linked in statically by the kinds that have none.
extern "C" {
using cvdmx_sink = int32_t (*)(void* owner, const uint8_t* data, int32_t size);

// kind: ContainerKind value. nullptr when the file cannot be opened or is of another kind.
void* cvdmx_open(const char* fileName, int32_t kind);
void cvdmx_close(void* session);
int32_t cvdmx_streams_count(void* session);
int32_t cvdmx_stream_info(void* session, int32_t index, int32_t* programID, int32_t* streamID, int32_t* mediaType);
int32_t cvdmx_deliver(void* session, int32_t index, cvdmx_sink sink, void* owner);
// Sets or clears the request that a running delivery stops.
void cvdmx_set_abort(void* session, int32_t abort);
}
