/*
 * Loads the decoder library at run time, opens one stream from it and has that stream trace a
 * frame, collecting every node it reports through a callback into the result. Load must succeed
 * before Trace does anything, and the destructor releases the stream; Trace returns true whenever
 * a stream is open, leaving the decoder's verdict in Parsed and Failure.
 */
#include "RawDataBlockTracer.h"

#include "meliora.h"

namespace {

// Context is the Nodes vector that Trace hands over, so nodes are appended in the order the
// decoder reports them.
void CollectNode(void* Context, const SyntaxNodeRecord* Node)
{
    auto& nodes = *static_cast<std::vector<TSyntaxTraceNode>*>(Context);
    nodes.push_back({Node->depth, Node->name, Node->value, Node->bit_offset, Node->bit_length});
}

} // namespace

TRawDataBlockTracer::~TRawDataBlockTracer()
{
    if (FStream)
        FStream->release(FStream);
}

bool TRawDataBlockTracer::Load(const std::string& Folder)
{
    // Once a stream is open, a second Load does nothing, whatever Folder it is given.
    if (Loaded())
        return true;
    const std::string path = Folder + LibraryName;
    if (!FLibrary.Load(path)) {
        FLastError = "the decoder library " + path + " cannot be loaded";
        return false;
    }
    const auto open = FLibrary.Function<AACin_Audio_stream* (*)()>("open_AACin_Audio_stream");
    FStream = open ? open() : nullptr;
    if (!FStream) {
        FLastError = "the decoder library " + path + " opens no stream";
        // Unloading here keeps Loaded() false, so Load may be called again.
        FLibrary.Unload();
        return false;
    }
    return true;
}

bool TRawDataBlockTracer::Trace(const uint8_t* Context, int32_t ContextLength, const uint8_t* Frame, int32_t Length,
                                TSyntaxTrace& Result)
{
    // Reset first, so a false return leaves Result empty.
    Result = TSyntaxTrace{};
    if (!Loaded())
        return false;
    TraceFrameRecord record{};
    record.frame = Frame;
    record.length = Length;
    record.context = Context;
    // A null Context goes out with length 0, whatever ContextLength says.
    record.context_length = Context ? ContextLength : 0;
    record.callback = &CollectNode;
    record.callback_context = &Result.Nodes;
    const int32_t code = FStream->control(FStream, 0, CTRL_TRACE_FRAME, &record, int32_t(sizeof record));
    // An invalid request with no failure text means the library cannot trace; it is still a true
    // return, with Parsed false.
    if (code == MELIORA_ERR_INVALID && record.failure[0] == '\0') {
        Result.Failure = "the decoder library cannot trace frames";
        return true;
    }
    Result.Parsed = code == MELIORA_OK;
    Result.Failure = record.failure;
    return true;
}
