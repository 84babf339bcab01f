/*
 * Handles the control calls on a stream object: setting output, input and decoder configuration,
 * and handing out the stream's records. Decoder settings are merged field by field into the stream
 * object, where a negative field keeps the current value. init_decoder then builds the engine's
 * settings from the merged fields and configures it. Records handed out by pointer stay owned by
 * the stream object. The feed_bytes entry is switched between decoding and header detection.
 */
#include "input/ConfigChecks.h"
#include "stream/CAADEngine.h"
#include "stream/StreamObject.h"
#include "trace/TraceFrameControl.h"

#include <cstdio>
#include <cstring>

namespace {

void refresh_format_record(StreamObject& s)
{
    AudioFormatRecord& f = s.format_record;
    // Zeroed first, so fields not set below read as zero.
    std::memset(&f, 0, sizeof(f));
    f.syncword = 0xFFF;
    f.protection_absent = 1;
    f.profile = s.object_type - 1;
    f.sampling_frequency_index = sampling_index_of_rate(s.sampling_rate);
    f.channel_configuration = s.channel_configuration;
    f.sampling_rate = s.sampling_rate;
    f.bits_per_sample = 16;
    f.channels = s.channel_configuration;
}

void keep_unless_negative(int32_t& field, int32_t value)
{
    // A negative value means "keep the current setting".
    if (value >= 0) {
        field = value;
    }
}

void merge_settings(StreamObject& s, const DecoderSettings& d)
{
    keep_unless_negative(s.stream_format, d.stream_format);
    keep_unless_negative(s.object_type, d.object_type);
    // Zero also keeps the current rate.
    if (d.sampling_rate > 0) {
        s.sampling_rate = d.sampling_rate;
    }
    keep_unless_negative(s.channel_configuration, d.channel_configuration);
    keep_unless_negative(s.max_output_channels, d.max_output_channels);
    keep_unless_negative(s.output_format, d.output_format);
    keep_unless_negative(s.he_aac_enable, d.he_aac_enable);
    keep_unless_negative(s.continue_after_error, d.continue_after_error);
    keep_unless_negative(s.ignore_crc, d.ignore_crc);
    keep_unless_negative(s.strict_syntax, d.strict_syntax);
    // output_limit joins two 32-bit halves: high = 1 and low = 0 give 2^32. A sum of zero, or one
    // with the top bit set (which reads as negative), becomes -1.
    s.start_skip = d.start_skip < 0 ? -1 : d.start_skip;
    const int64_t limit = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(d.output_limit_high)) << 32) |
                                               static_cast<uint32_t>(d.output_limit_low));
    s.output_limit = limit > 0 ? limit : -1;
    // Any delay mode other than 0 or 1 becomes -1.
    s.delay_mode = (d.delay_mode == 0 || d.delay_mode == 1) ? d.delay_mode : -1;
}

int32_t init_decoder(StreamObject& s, const void* record, int32_t size)
{
    s.ops.feed_bytes = &stream_feed_decode;
    s.status = 0;
    s.reset_pending = true;
    // Without a record of the exact size, the settings merged by earlier calls are used unchanged.
    if (record != nullptr && size == MELIORA_SETTINGS_SIZE) {
        merge_settings(s, *static_cast<const DecoderSettings*>(record));
    }
    // The feed and status are already reset even when there is no engine.
    if (s.engine == nullptr) {
        return MELIORA_ERR_INVALID;
    }
    EngineSettings settings;
    settings.stream_format = s.stream_format;
    settings.object_type = s.object_type;
    settings.sampling_rate = s.sampling_rate;
    settings.channel_configuration = s.channel_configuration;
    settings.output.sample_format = s.output_format;
    settings.output.max_channels = s.max_output_channels;
    settings.output.he_enabled = s.he_aac_enable != 0;
    settings.output.start_skip_ticks = s.start_skip;
    settings.output.output_limit_ticks = s.output_limit;
    settings.output.delay_mode = s.delay_mode;
    settings.continue_after_error = s.continue_after_error != 0;
    settings.ignore_crc = s.ignore_crc != 0;
    settings.strict_syntax = s.strict_syntax != 0;
    const int result = s.engine->configure(settings, s.latm.valid ? &s.latm : nullptr);
    // Every configure failure, including an allocation failure, is reported as
    // MELIORA_ERR_INVALID.
    return result == MELIORA_OK ? MELIORA_OK : MELIORA_ERR_INVALID;
}

void put_side_data(StreamObject& s, const void* bytes, int32_t size)
{
    // A null pointer or a negative size leaves the previous side data as it was.
    if (bytes == nullptr || size < 0) {
        return;
    }
    // The buffer grows to exactly the new size and is never shrunk. If allocation fails, the old
    // data is gone and both length and capacity are zero.
    if (s.side_capacity < size) {
        if (s.side_data != nullptr) {
            s.release(s.side_data);
        }
        s.side_capacity = 0;
        s.side_data = static_cast<uint8_t*>(s.allocate(static_cast<size_t>(size)));
        if (s.side_data == nullptr) {
            s.side_length = 0;
            return;
        }
        s.side_capacity = size;
    }
    // A size of 0 keeps the buffer but leaves nothing to hand out.
    if (size > 0) {
        std::memcpy(s.side_data, bytes, static_cast<size_t>(size));
    }
    s.side_length = size;
    // New data is handed out only after side_ready is set.
    s.side_ready = false;
}

void copy_pce(StreamObject& s, uint8_t* out)
{
    // The answer is zeroed first, so without any PCE the caller gets all zeros.
    std::memset(out, 0, MELIORA_PCE_ANSWER_SIZE);
    const PceRecord* pce = nullptr;
    // The engine's decoded PCE is preferred; the PCE in the LATM configuration is the fallback.
    if (s.engine != nullptr && s.engine->state().pce.valid) {
        pce = &s.engine->state().pce;
    } else if (s.latm.valid && s.latm.asc.pce.valid) {
        pce = &s.latm.asc.pce;
    }
    if (pce != nullptr) {
        std::memcpy(out, pce, sizeof(PceRecord));
    }
}

} // namespace

int32_t stream_control(AACin_Audio_stream* stream, int64_t, uint32_t code, void* record, int32_t size)
{
    StreamObject* sp = stream_object(stream);
    if (sp == nullptr) {
        // Calls on a stream without an object do nothing and return 0.
        return 0;
    }
    StreamObject& s = *sp;
    switch (code) {
    case CTRL_RESET_INPUT:
        s.ops.feed_bytes = &stream_feed_decode;
        s.reset_pending = true;
        return 0;
    case CTRL_SET_OUTPUT:
        if (record == nullptr) {
            return MELIORA_ERR_INVALID;
        }
        // The caller's record itself is kept, not a copy, so it must outlive its use as the
        // output.
        s.output = static_cast<OutputBufferRecord*>(record);
        s.output_capacity = s.output->size;
        s.ops.feed_bytes = &stream_feed_decode;
        s.status = 0;
        return 0;
    case CTRL_GET_STATUS:
        return s.status;
    case CTRL_GET_FORMAT:
        if (record == nullptr) {
            return MELIORA_ERR_INVALID;
        }
        // The size chooses the record: the frame information, or the format record rebuilt from
        // the current settings.
        if (size == MELIORA_FRAME_INFO_SIZE) {
            *static_cast<void**>(record) = &s.frame_info;
        } else {
            refresh_format_record(s);
            *static_cast<void**>(record) = &s.format_record;
        }
        return 0;
    case CTRL_PUT_SIDE_DATA:
        put_side_data(s, record, size);
        return 0;
    case CTRL_GET_SIDE_DATA:
        if (record != nullptr) {
            // The data is handed out once; clearing length and readiness makes later calls yield
            // null until new data is put and marked ready.
            if (s.side_length > 0 && s.side_ready) {
                *static_cast<void**>(record) = s.side_data;
                s.side_length = 0;
                s.side_ready = false;
            } else {
                *static_cast<void**>(record) = nullptr;
            }
        }
        return 0;
    case CTRL_GET_ANCILLARY:
        if (record == nullptr || size != MELIORA_ANCILLARY_SIZE) {
            return MELIORA_ERR_INVALID;
        }
        *static_cast<void**>(record) = &s.ancillary;
        return 0;
    case CTRL_INIT_DECODER:
        return init_decoder(s, record, size);
    case CTRL_DETECT_HEADER:
        s.ops.feed_bytes = &stream_feed_detect;
        s.status = 0;
        return 0;
    case CTRL_QUERY_HE:
        return MELIORA_HE_AAC_CAPABILITY;
    case CTRL_QUERY_MAX_CHANNELS:
        return MELIORA_MAX_CHANNELS;
    case CTRL_GET_PCE:
        if (record == nullptr || size != MELIORA_PCE_ANSWER_SIZE) {
            return MELIORA_ERR_INVALID;
        }
        copy_pce(s, static_cast<uint8_t*>(record));
        return 0;
    case CTRL_GET_FAILURE:
        if (record != nullptr && size > 0) {
            // The text is truncated to the caller's size, and the return value is the count of
            // failed units.
            std::snprintf(static_cast<char*>(record), static_cast<size_t>(size), "%s", s.failure_text);
        }
        return s.failed_units;
    case CTRL_TRACE_FRAME:
        return trace_frame_control(record, size);
    case CTRL_GET_ELEMENT_COUNTS:
        if (record == nullptr || size != MELIORA_ELEMENT_COUNTS_SIZE) {
            return MELIORA_ERR_INVALID;
        }
        std::memcpy(record, &s.element_counts, sizeof(s.element_counts));
        return 0;
    // Unknown codes are ignored and return 0.
    default:
        return 0;
    }
}
