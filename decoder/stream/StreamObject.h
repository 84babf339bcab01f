#pragma once
#include "input/CLATMParser.h"
#include "meliora.h"

#include <cstdint>

class CAADEngine;

// The stream object behind the nine operation slots. Allocated through the caller's allocate
// callback and zeroed, so it holds only plain data; the engine is an ordinary heap object.
struct StreamObject {
    AACin_Audio_stream ops;

    lookup_callback lookup;
    meliora_malloc_fn allocate;
    meliora_free_fn release;
    meliora_printf_fn err_printf;
    meliora_printf_fn wrn_printf;
    meliora_printf_fn inf_printf;

    CAADEngine* engine;

    // Stream configuration.
    int32_t stream_format;
    int32_t object_type;
    int32_t sampling_rate;
    int32_t channel_configuration;

    // Output settings.
    int32_t max_output_channels;
    int32_t output_format;
    int32_t he_aac_enable;
    int32_t continue_after_error;
    int32_t ignore_crc;
    int32_t start_skip;
    int64_t output_limit;
    int32_t delay_mode;

    AudioFormatRecord format_record;
    FrameInfoRecord frame_info;
    AncillaryInfoRecord ancillary;
    ElementCountsRecord element_counts;
    // The LATM configuration found by header detection (valid and LOAS flags inside).
    LatmConfig latm;

    OutputBufferRecord* output;
    int32_t output_capacity;

    int32_t status;
    bool reset_pending;
    // The access units that failed in the last decode-mode feed_bytes and the reason of the last.
    int32_t failed_units;
    char failure_text[256];
    int32_t strict_syntax;

    uint8_t* input;
    int32_t pending;

    uint8_t* side_data;
    int32_t side_capacity;
    int32_t side_length;
    bool side_ready;
};

inline StreamObject* stream_object(AACin_Audio_stream* stream)
{
    return reinterpret_cast<StreamObject*>(stream);
}

using EngineFactory = CAADEngine* (*)();

// Opens a stream object whose engine comes from make_engine (the ordinary engine when null).
AACin_Audio_stream* stream_open(lookup_callback lookup, EngineFactory make_engine);

uint32_t stream_feed_decode(AACin_Audio_stream* stream, const uint8_t* data, uint32_t length);
uint32_t stream_feed_detect(AACin_Audio_stream* stream, const uint8_t* data, uint32_t length);
int32_t stream_control(AACin_Audio_stream* stream, int64_t offset, uint32_t code, void* record, int32_t size);
void stream_finish(AACin_Audio_stream* stream, int32_t abort_flag);
void stream_release(AACin_Audio_stream* stream);
