#pragma once
#include <cstdint>

#include "AdtsFieldTree.h"
#include "RawDataBlockTracer.h"

class SharedReadStream;

// Bytes before a frame handed to the tracer, so syntax carried from frame to frame (the SBR
// header) is known: a few dozen frames at any rate.
constexpr int32_t DeepTraceContextBytes = 32 * 1024;

// The header tree of the frame at Offset with its raw data blocks opened by the decoder's parsers:
// elements and fields with their bits, and the reason where the frame does not parse. Without a
// usable tracer a note under raw_data_block() says why it stays closed.
TAdtsFieldNode BuildDeepAdtsFieldTree(const Tadts_frame& Frame, const SharedReadStream& Stream, int64_t Offset,
                                      TRawDataBlockTracer& Tracer);

// Puts the trace's raw_data_block() and adts_raw_data_block_error_check() nodes, in order, in place
// of the header tree's leaves of those names; other top-level nodes go to the end of the root.
void AttachSyntaxTrace(TAdtsFieldNode& Root, const TSyntaxTrace& Trace);
