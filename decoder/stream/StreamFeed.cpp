/*
 * Feeds caller bytes to the decoding engine, one engine step per call, and reports how many of
 * them count as consumed. A unit that the caller's bytes do not complete is copied into a lazily
 * allocated input buffer. Later calls append to that buffer, so the engine sees the unit whole.
 * After each successful step, the engine's failure count, frame info, ancillary data, dynamic
 * range and element counts are copied into the stream object's records. stream_feed_detect instead
 * runs header detection and keeps the configuration it finds in the same object.
 */
#include "input/CAACBaseReporter.h"
#include "input/HeaderDetection.h"
#include "stream/CAADEngine.h"
#include "stream/StreamObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Capacity of the buffer that carries an incomplete unit between calls; pending never exceeds it,
// since at most the free room is appended.
constexpr int32_t kInputBufferSize = MELIORA_INPUT_BUFFER_SIZE;

// Copies the per-block results the engine left in its state into the records a caller reads; the
// element counts record is cleared first, so everything except the copied counts array starts from
// zero.
void refresh_frame_records(StreamObject& s)
{
    DecodingState& state = s.engine->state();
    if (s.side_length > 0) {
        s.side_ready = true;
    }
    s.ancillary.ancillary = state.ancillary;
    s.ancillary.dynamic_range = state.dynamic_range;
    std::memset(&s.element_counts, 0, sizeof(s.element_counts));
    std::memcpy(s.element_counts.counts, s.engine->element_counts(), sizeof(s.element_counts.counts));
}

void update_frame_info(StreamObject& s, const DecodeStepResult& r)
{
    FrameInfoRecord& f = s.frame_info;
    f.input_bytes = r.input_bytes;
    f.sampling_rate = r.info.sampling_rate;
    f.channels = r.info.channels;
    f.samples_per_channel = r.info.samples;
    f.output_bytes = r.info.output_bytes;
    f.he_mode = r.info.he_mode;
}

// A count of zero only stores the zero; the text and the frame-error flag are set just for a
// positive count, and a longer text is cut to fit the buffer with its terminator kept.
void set_failures(StreamObject& s, int32_t count, const char* text)
{
    s.failed_units = count;
    if (count > 0) {
        std::snprintf(s.failure_text, sizeof s.failure_text, "%s", text);
        s.status |= STATUS_FRAME_ERROR;
    }
}

// The failed units of a step that consumed its input; a step that asks for more data decodes the
// same units again next time, so its failures are not final yet.
void take_engine_failures(StreamObject& s)
{
    set_failures(s, s.engine->failed_units(), s.engine->failure_text());
}

// Pending bytes that are dropped without forming a unit count as one failed unit of their own.
void drop_incomplete_unit(StreamObject& s)
{
    // Added to what the engine counted in this step, so its own failures are not lost.
    const int32_t earlier = s.engine->failed_units();
    set_failures(s, earlier + 1, "Incomplete access unit dropped");
    s.pending = 0;
}

// Made once on first need through the caller's allocate callback and kept until stream_release;
// pending is only raised after this succeeds, so pending above zero implies the buffer exists.
bool ensure_input_buffer(StreamObject& s)
{
    if (s.input == nullptr) {
        s.input = static_cast<uint8_t*>(s.allocate(kInputBufferSize));
    }
    return s.input != nullptr;
}

} // namespace

// Returns how many of the caller's length bytes count as consumed; appended copies that are not
// counted are discarded, so those bytes are expected again in the next call.
uint32_t stream_feed_decode(AACin_Audio_stream* stream, const uint8_t* data, uint32_t length)
{
    StreamObject* sp = stream_object(stream);
    // Before a successful CTRL_INIT_DECODER nothing is taken, so no caller byte is lost.
    if (sp == nullptr || sp->engine == nullptr || sp->output == nullptr || !sp->engine->configured()) {
        return 0;
    }
    StreamObject& s = *sp;
    // A null data pointer is treated as an empty call, which with a pending unit leads to that
    // unit being dropped.
    if (data == nullptr) {
        length = 0;
    }
    // Status, failures and output size describe only this call's step.
    s.status = 0;
    s.failed_units = 0;
    s.failure_text[0] = '\0';
    s.output->size = 0;
    // Without an output buffer nothing is decoded; an empty call then reports the pending byte
    // count.
    if (s.output->buffer == nullptr) {
        return length == 0 ? static_cast<uint32_t>(s.pending) : 0;
    }
    // A requested reset takes effect here, discarding buffered bytes and side data before anything
    // is decoded.
    if (s.reset_pending) {
        s.pending = 0;
        s.side_length = 0;
        s.side_ready = false;
        std::memset(&s.ancillary, 0, sizeof(s.ancillary));
        s.reset_pending = false;
    }

    const int32_t pending = s.pending;
    const bool buffered = pending > 0;
    // Only as many caller bytes as fit behind the pending ones are appended; with 100 pending, at
    // most kInputBufferSize - 100 are copied.
    const int64_t room = kInputBufferSize - pending;
    const uint32_t append = static_cast<uint32_t>(std::min<int64_t>(length, room));
    const uint8_t* work = data;
    int64_t work_length = length;
    // With bytes pending, the engine must see them followed by the new bytes, so both go through
    // s.input; otherwise the caller's buffer is decoded in place, whole.
    if (buffered) {
        if (append > 0) {
            std::memcpy(s.input + pending, data, append);
        }
        work = s.input;
        work_length = pending + static_cast<int64_t>(append);
    }

    DecodeStepResult r;
    const int step = s.engine->decode_step(work, work_length, static_cast<uint8_t*>(s.output->buffer),
                                           s.output_capacity, r);
    if (step == MELIORA_OK) {
        s.output->size = r.written;
        s.status |= STATUS_FRAME_DECODED;
        take_engine_failures(s);
        refresh_frame_records(s);
        // A step that consumed nothing keeps every byte for the next call.
        if (r.taken <= 0) {
            return 0;
        }
        update_frame_info(s, r);
        // Unbuffered, taken counts directly in caller bytes, capped at length.
        if (!buffered) {
            return static_cast<uint32_t>(std::min<int64_t>(r.taken, length));
        }
        // The unit ended inside the old pending bytes. For example, with 100 pending, 50 appended
        // and 80 taken, the last 20 pending bytes move to the front, the 50 appended copies are
        // dropped, and 0 caller bytes are consumed.
        if (r.taken <= pending) {
            std::memmove(s.input, s.input + r.taken, static_cast<size_t>(pending - r.taken));
            s.pending = static_cast<int32_t>(pending - r.taken);
            return 0;
        }
        // The unit reached into the appended bytes: with 100 pending and 130 taken, all pending
        // bytes are used and 30 caller bytes are consumed.
        s.pending = 0;
        return static_cast<uint32_t>(r.taken - pending);
    }
    if (step == MELIORA_MORE_DATA) {
        // Nothing new could be appended (an empty call or a full buffer), so waiting cannot
        // complete the unit and the pending bytes are dropped as a failure.
        if (append == 0) {
            drop_incomplete_unit(s);
            return length;
        }
        // Without a buffer the bytes are discarded, yet still counted as consumed.
        if (!ensure_input_buffer(s)) {
            s.pending = 0;
            return length;
        }
        // When buffered, these bytes were already appended above.
        if (!buffered) {
            std::memcpy(s.input + pending, data, append);
        }
        s.pending = pending + static_cast<int32_t>(append);
        return length;
    }
    // A failing step consumes all caller bytes; a buffered unit it failed on is discarded as well.
    take_engine_failures(s);
    if (buffered) {
        s.status |= STATUS_FRAME_ERROR;
        s.pending = 0;
    }
    return length;
}

// Returns the bytes the header occupies, or 0 when none was recognised; the stream format result
// is kept either way, the other fields only on success.
uint32_t stream_feed_detect(AACin_Audio_stream* stream, const uint8_t* data, uint32_t length)
{
    StreamObject* sp = stream_object(stream);
    if (sp == nullptr) {
        return 0;
    }
    StreamObject& s = *sp;
    CAACBaseReporter reporter;
    reporter.init_callbacks(s.lookup);
    // The current settings are the starting values that detection may refine.
    DetectedConfig config{s.stream_format, s.object_type, s.sampling_rate, s.channel_configuration};
    LatmConfig latm{};
    bool latm_found = false;
    const uint32_t used = detect_header(data, length, config, latm, latm_found, reporter, s.lookup);
    s.stream_format = config.stream_format;
    if (used == 0) {
        s.status &= ~STATUS_FRAME_DECODED;
        return 0;
    }
    s.object_type = config.object_type;
    s.sampling_rate = config.sampling_rate;
    s.channel_configuration = config.channel_configuration;
    // A configuration of an earlier detection must not be handed to a stream of another kind.
    s.latm = latm_found ? latm : LatmConfig{};
    s.status |= STATUS_FRAME_DECODED;
    return used;
}
