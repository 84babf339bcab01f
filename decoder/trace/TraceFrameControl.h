#pragma once
#include <cstdint>

// CTRL_TRACE_FRAME: record is a TraceFrameRecord of size bytes.
int32_t trace_frame_control(void* record, int32_t size);
