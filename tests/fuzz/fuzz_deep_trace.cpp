// The deep field tree on hostile bytes: the decoder's syntax trace of one ADTS frame (with the bytes
// before it as context), the field tree built from it, and the tag parser.
//
// Input: bytes 0-1 the context length (big-endian, at most what follows), byte 2 bit 0 makes the
// frame's header a usable one (sync, layer 0 and the frame's own length); then the context, then
// the frame.
#include "AdtsFieldTree.h"
#include "DeepAdtsFieldTree.h"
#include "FuzzCheck.h"
#include "LogDebugMessage.h"
#include "MediaTags.h"
#include "meliora.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void Collect(void* context, const SyntaxNodeRecord* node)
{
    static_cast<TSyntaxTrace*>(context)->Nodes.push_back(
        {node->depth, node->name, node->value, node->bit_offset, node->bit_length});
}

void ReadTags(const uint8_t* data, int64_t size)
{
    int64_t tag = 0;
    if (media_tags::probe_id3v2(data, size, tag) == media_tags::id3v2_probe::tag)
        FuzzCheck(tag >= media_tags::kId3v2HeaderSize);
    const int64_t at = media_tags::find_id3v2(data, size);
    FuzzCheck(at < size);
    uint64_t ticks = 0;
    if (media_tags::transport_stream_timestamp(data, size, ticks))
        FuzzCheck(ticks < (uint64_t{1} << 33));
    const int64_t window = size < media_tags::kTrailingTagWindow ? size : media_tags::kTrailingTagWindow;
    const media_tags::trailing_tags trailing = media_tags::find_trailing_tags(data + size - window, window, size);
    FuzzCheck(trailing.total() <= size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetDebugLogHook([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1u << 16))
        return 0;
    ReadTags(data + 3, int64_t(size - 3));

    const size_t context = std::min<size_t>((size_t{data[0]} << 8) | data[1], size - 3);
    const std::vector<uint8_t> before(data + 3, data + 3 + context);
    std::vector<uint8_t> frame(data + 3 + context, data + size);
    if ((data[2] & 1) && frame.size() >= 7 && frame.size() < 8192) {
        frame[0] = 0xFF;
        frame[1] = uint8_t(0xF0 | (frame[1] & 0x09));
        frame[3] = uint8_t((frame[3] & 0xFC) | (frame.size() >> 11));
        frame[4] = uint8_t(frame.size() >> 3);
        frame[5] = uint8_t((frame[5] & 0x1F) | ((frame.size() & 7) << 5));
    }

    static AACin_Audio_stream* const stream = open_AACin_Audio_stream();
    TSyntaxTrace trace;
    TraceFrameRecord record{};
    record.frame = frame.data();
    record.length = int32_t(frame.size());
    record.context = before.data();
    record.context_length = int32_t(before.size());
    record.callback = &Collect;
    record.callback_context = &trace;
    const int32_t result = stream->control(stream, 0, CTRL_TRACE_FRAME, &record, int32_t(sizeof record));
    FuzzCheck(result == record.result);
    FuzzCheck(result <= 0);
    FuzzCheck((result == 0) == (record.failure[0] == '\0'));
    // Pre-order with depths that grow by one at most; every node inside the bytes given.
    int depth = -1;
    for (const TSyntaxTraceNode& node : trace.Nodes) {
        FuzzCheck(node.Depth >= 0 && node.Depth <= depth + 1);
        FuzzCheck(node.BitOffset >= 0 && node.BitLength >= 0);
        FuzzCheck(node.BitOffset + node.BitLength <= 8 * int64_t(frame.size()));
        depth = node.Depth;
    }

    Tadts_frame header{};
    if (frame.size() >= 9 && parse_adts_frame(frame.data(), int32_t(frame.size()), header)) {
        TAdtsFieldNode root = BuildAdtsFieldTree(header);
        trace.Parsed = result == 0;
        AttachSyntaxTrace(root, trace);
        FuzzCheck(!FlattenAdtsFieldTree(root).empty());
    }
    return 0;
}
