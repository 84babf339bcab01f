/*
 * Creates and destroys stream objects. Memory comes from callbacks resolved through the caller's
 * lookup; it is zeroed, filled with defaults, and the operation table is wired to the stream
 * functions. The table is the first member, so its address is the handle callers hold and
 * stream_object turns it back into the object.
 */
#include "stream/StreamObject.h"

#include "input/CAACBaseReporter.h"
#include "stream/CAADEngine.h"

#include <cstring>
#include <new>
#include <type_traits>

// Both hold because the object is raw memory zeroed with memset and never constructed; standard
// layout also keeps ops at offset zero for the cast back.
static_assert(std::is_standard_layout_v<StreamObject>);
static_assert(std::is_trivially_copyable_v<StreamObject>);

namespace {

CAADEngine* make_default_engine()
{
    return new (std::nothrow) CAADEngine();
}

void set_defaults(StreamObject& s)
{
    s.stream_format = STREAM_FORMAT_UNKNOWN;
    s.object_type = 2;
    s.sampling_rate = 44100;
    s.channel_configuration = 2;
    s.max_output_channels = 8;
    s.output_format = 2;
    s.start_skip = -1;
    s.output_limit = -1;
    s.delay_mode = -1;

    AudioFormatRecord& f = s.format_record;
    f.syncword = 0xFFF;
    f.protection_absent = 1;
    f.profile = 1;
    f.sampling_frequency_index = 4;
    f.channel_configuration = 2;
    f.sampling_rate = 44100;
    f.bits_per_sample = 16;
    f.channels = 2;
}

} // namespace

AACin_Audio_stream* stream_open(lookup_callback lookup, EngineFactory make_engine)
{
    meliora_malloc_fn allocate;
    meliora_free_fn release;
    meliora_printf_fn err;
    meliora_printf_fn wrn;
    meliora_printf_fn inf;
    CAACBaseReporter::resolve_callbacks(lookup, allocate, release, err, wrn, inf);

    auto* s = static_cast<StreamObject*>(allocate(sizeof(StreamObject)));
    if (s == nullptr) {
        return nullptr;
    }
    std::memset(static_cast<void*>(s), 0, sizeof(StreamObject));
    s->lookup = lookup;
    s->allocate = allocate;
    s->release = release;
    s->err_printf = err;
    s->wrn_printf = wrn;
    s->inf_printf = inf;
    set_defaults(*s);

    s->ops.feed_bytes = &stream_feed_decode;
    s->ops.control = &stream_control;
    s->ops.finish = &stream_finish;
    s->ops.release = &stream_release;

    // A missing engine does not fail the open; the stream is still returned, and feed_bytes then
    // takes nothing from it.
    s->engine = (make_engine != nullptr ? make_engine : &make_default_engine)();
    if (s->engine == nullptr) {
        err("Can't create decoding engine");
    } else {
        s->engine->init_callbacks(lookup);
    }
    return &s->ops;
}

void stream_finish(AACin_Audio_stream*, int32_t)
{
    // Nothing is held back at the end of a stream.
}

void stream_release(AACin_Audio_stream* stream)
{
    StreamObject* s = stream_object(stream);
    if (s == nullptr) {
        return;
    }
    delete s->engine;
    // Kept in a local because the object itself is the last block freed with it.
    meliora_free_fn release = s->release;
    if (s->input != nullptr) {
        release(s->input);
    }
    if (s->side_data != nullptr) {
        release(s->side_data);
    }
    release(s);
}
