/*
 * Handles a frame trace request. It checks that the record has the expected size and runs
 * CFrameSyntaxTrace on the record's context and frame. It then passes each recorded node in order
 * to the record's callback and stores the result code and failure text back into the record.
 */
#include "trace/TraceFrameControl.h"

#include <cstdio>

#include "meliora.h"
#include "trace/CFrameSyntaxTrace.h"

namespace {

int32_t finish(TraceFrameRecord& r, int32_t result, const char* failure)
{
    r.result = result;
    // A longer text is cut to fit the record's fixed buffer.
    std::snprintf(r.failure, sizeof r.failure, "%s", failure);
    return result;
}

int32_t trace_frame(TraceFrameRecord& r)
{
    CFrameSyntaxTrace trace;
    const int32_t result = trace.trace(r.context, r.context_length, r.frame, r.length);
    if (r.callback != nullptr) {
        for (const CSyntaxTree::Node& node : trace.nodes()) {
            SyntaxNodeRecord out{};
            out.depth = node.depth;
            out.bit_offset = node.bit;
            out.bit_length = node.bits;
            // These pointers are valid only during the callback: the strings belong to trace,
            // which is destroyed on return.
            out.name = node.name.c_str();
            out.value = node.value.c_str();
            r.callback(r.callback_context, &out);
        }
    }
    return finish(r, result, trace.failure().c_str());
}

} // namespace

int32_t trace_frame_control(void* record, int32_t size)
{
    if (record == nullptr || size != static_cast<int32_t>(sizeof(TraceFrameRecord))) return MELIORA_ERR_INVALID;
    TraceFrameRecord& r = *static_cast<TraceFrameRecord*>(record);
    try {
        return trace_frame(r);
    } catch (...) {
        // Memory ran out for the node texts; nothing leaves the library as an exception.
        return finish(r, MELIORA_ERR_ALLOC, "Cannot allocate the syntax trace");
    }
}
