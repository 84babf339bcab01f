/* meliora: AAC decoder library, public C interface.
 *
 * A caller opens a stream object, optionally lets it detect the stream's header (CTRL_DETECT_HEADER,
 * then feed_bytes), initialises it (CTRL_INIT_DECODER), hands it an output buffer (CTRL_SET_OUTPUT)
 * and pushes input through feed_bytes; each push decodes at most one access unit and reports the
 * outcome through the status flags (CTRL_GET_STATUS). Every access unit that fails sets
 * STATUS_FRAME_ERROR in the push that consumes it; CTRL_GET_FAILURE tells how many and why.
 */
#ifndef MELIORA_H
#define MELIORA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MELIORA_EXPORT __attribute__((visibility("default")))

/* Result codes of the library. */
#define MELIORA_OK 0
#define MELIORA_MORE_DATA 1
#define MELIORA_ERR_INVALID (-1)
#define MELIORA_ERR_NO_INPUT (-2)
#define MELIORA_ERR_ALLOC (-3)
#define MELIORA_ERR_UNSUPPORTED (-4)
#define MELIORA_ERR_CRC (-5)

/* StreamFormat codes. */
#define STREAM_FORMAT_ADTS 0
#define STREAM_FORMAT_ADIF 1
#define STREAM_FORMAT_RAW 2
#define STREAM_FORMAT_RAW_ALT 3
#define STREAM_FORMAT_LATM 4
#define STREAM_FORMAT_UNKNOWN 5

/* Output sample formats 0 to 5 are the integer formats (0 unsigned 8-bit, 1 signed 8-bit, 2/3
 * signed 16-bit little/big endian, 4/5 signed 24-bit little/big endian). 6 is an extension for
 * conformance comparison: the decoder's own float samples as 32-bit IEEE floats, little endian,
 * scaled to +-1.0 full scale, neither rounded nor clamped. */
#define MELIORA_OUTPUT_FLOAT32 6

/* Control codes. */
#define CTRL_RESET_INPUT 0x00010000u
#define CTRL_SET_OUTPUT 0x00010001u
#define CTRL_GET_STATUS 0x00010003u
#define CTRL_GET_FORMAT 0x00010006u
#define CTRL_PUT_SIDE_DATA 0x00010008u
#define CTRL_GET_SIDE_DATA 0x00010009u
#define CTRL_GET_ANCILLARY 0x0001000Fu
#define CTRL_INIT_DECODER 0x00010202u
#define CTRL_DETECT_HEADER 0x00010FFFu
#define CTRL_QUERY_HE 0x30000001u
#define CTRL_QUERY_MAX_CHANNELS 0x30000002u
#define CTRL_GET_PCE 0x30000003u
#define CTRL_GET_ELEMENT_COUNTS 0x30000004u
/* The number of access units that failed in the last decode-mode feed_bytes (each sets
 * STATUS_FRAME_ERROR); with a record and a positive size, the reason of the last of them as
 * NUL-terminated text, cut to fit. */
#define CTRL_GET_FAILURE 0x30000005u
/* Parses one ADTS frame with the decoder's own syntax parsers, leaving the stream's decoding state
 * alone, and hands each syntax node of its raw data blocks to the record's callback in pre-order.
 * The record is a TraceFrameRecord (size: its sizeof). Returns 0 when the frame parses, a negative
 * code when it does not (the record's failure text says why; the nodes then end with the failure),
 * MELIORA_ERR_INVALID for a missing record or a wrong size. */
#define CTRL_TRACE_FRAME 0x30000006u

/* Answers of CTRL_QUERY_HE and CTRL_QUERY_MAX_CHANNELS. */
#define MELIORA_HE_AAC_CAPABILITY 101
#define MELIORA_MAX_CHANNELS 8

/* Status flags. */
#define STATUS_FRAME_DECODED 1
#define STATUS_FRAME_ERROR 2

/* Sizes that the control codes check. */
#define MELIORA_INPUT_BUFFER_SIZE 49152
#define MELIORA_FRAME_INFO_SIZE 64
#define MELIORA_AUDIO_FORMAT_SIZE 92
#define MELIORA_SETTINGS_SIZE 128
#define MELIORA_ANCILLARY_SIZE 162
#define MELIORA_ELEMENT_COUNTS_SIZE 128
#define MELIORA_PCE_ANSWER_SIZE 414

/* api_ext_query ids. */
#define API_EXT_QUERY_ID 1
#define API_EXT_INTERFACE_VERSION 3
#define API_EXT_LIBRARY_VERSION 4
#define API_EXT_PLATFORM 5

typedef struct AACin_Audio_stream AACin_Audio_stream;

/* Returns the function the library asks for by name ("malloc", "free", "err_printf", "wrn_printf",
 * "inf_printf"), or null. */
typedef void* (*lookup_callback)(const char* name);
typedef void* (*meliora_malloc_fn)(size_t size);
typedef void (*meliora_free_fn)(void* pointer);
typedef int (*meliora_printf_fn)(const char* format, ...);

typedef uint32_t (*feed_bytes_fn)(AACin_Audio_stream* stream, const uint8_t* data, uint32_t length);
typedef int32_t (*control_fn)(AACin_Audio_stream* stream, int64_t offset, uint32_t code, void* record,
                              int32_t size);
typedef void (*finish_fn)(AACin_Audio_stream* stream, int32_t abort_flag);
typedef void (*release_fn)(AACin_Audio_stream* stream);

/* The stream object: nine pointer-sized operation slots; the private state follows them. */
struct AACin_Audio_stream {
    void* slot0;
    void* slot1;
    void* slot2;
    feed_bytes_fn feed_bytes;
    void* slot4;
    control_fn control;
    void* slot6;
    finish_fn finish;
    release_fn release;
};

/* Owned by the caller; holds a pointer, so its size is the platform's (callers pass sizeof). */
typedef struct OutputBufferRecord {
    void* buffer;
    /* On hand-over the capacity in bytes; after each decode-mode feed_bytes the PCM bytes written. */
    int32_t size;
} OutputBufferRecord;

typedef struct AudioFormatRecord {
    int32_t syncword;
    int32_t id;
    int32_t layer;
    int32_t protection_absent;
    int32_t profile;
    int32_t sampling_frequency_index;
    int32_t private_bit;
    int32_t channel_configuration;
    int32_t reserved[12];
    int32_t sampling_rate;
    int32_t bits_per_sample;
    int32_t channels;
} AudioFormatRecord;

typedef struct FrameInfoRecord {
    int32_t input_bytes;
    int32_t sampling_rate;
    int32_t channels;
    int32_t samples_per_channel;
    int32_t output_bytes;
    int32_t he_mode;
    int32_t reserved[10];
} FrameInfoRecord;

/* Every field -1 keeps the current value. */
typedef struct DecoderSettings {
    int32_t stream_format;
    int32_t object_type;
    int32_t sampling_rate;
    int32_t channel_configuration;
    int32_t reserved1[12];
    int32_t max_output_channels;
    int32_t output_format;
    int32_t he_aac_enable;
    int32_t continue_after_error;
    int32_t ignore_crc;
    int32_t start_skip;
    int32_t output_limit_low;
    int32_t output_limit_high;
    int32_t delay_mode;
    /* 1: every access unit is judged as a validator judges it: the SBR and parametric stereo
     * payloads are read even when HE-AAC is off, TNS filters above the maximum order and prediction
     * data outside AAC Main are refused, and a unit that breaks any of this fails. 0 (the default):
     * those payloads are skipped unread and the two constraints are not enforced. */
    int32_t strict_syntax;
    int32_t reserved2[6];
} DecoderSettings;

/* Ancillary data of ETSI TS 101 154 carried in a data stream element (bytes 0 to 19). */
typedef struct AncillaryDataRecord {
    uint8_t present;
    uint8_t zero;
    uint8_t mpeg_audio_type;
    uint8_t dolby_surround_mode;
    uint8_t downmixing_levels_MPEG2_status;
    uint8_t center_mix_level_on;
    uint8_t center_mix_level_value;
    uint8_t surround_mix_level_on;
    uint8_t surround_mix_level_value;
    uint8_t audio_coding_mode_and_compression_status;
    uint8_t audio_coding_mode;
    uint8_t Compression_value;
    uint8_t coarse_grain_timecode_status;
    uint8_t coarse_grain_timecode_high;
    uint8_t coarse_grain_timecode_low[2]; /* 14 bits, little-endian */
    uint8_t fine_grain_timecode_status;
    uint8_t fine_grain_timecode_high;
    uint8_t fine_grain_timecode_low[2]; /* 14 bits, little-endian */
} AncillaryDataRecord;

/* Dynamic range information of the last fill element (bytes 20 to 161). */
typedef struct DynamicRangeRecord {
    uint8_t present;
    uint8_t pce_tag_present;
    uint8_t pce_instance_tag;
    uint8_t drc_tag_reserved_bits;
    uint8_t excluded_chns_present;
    uint8_t exclude_mask[4];
    uint8_t zero1[60];
    uint8_t additional_excluded_groups;
    uint8_t drc_bands_present;
    uint8_t drc_band_incr;
    uint8_t drc_interpolation_scheme;
    uint8_t band_top[16];
    uint8_t prog_ref_level_present;
    uint8_t prog_ref_level;
    uint8_t prog_ref_level_reserved_bits;
    uint8_t dyn_rng_sgn[16];
    uint8_t dyn_rng_ctl[16];
    uint8_t zero2[18];
} DynamicRangeRecord;

typedef struct AncillaryInfoRecord {
    AncillaryDataRecord ancillary;
    DynamicRangeRecord dynamic_range;
} AncillaryInfoRecord;

/* Counts of the syntactic elements in the last decoded raw data block. */
enum { ELEMENT_SCE, ELEMENT_CPE, ELEMENT_CCE, ELEMENT_LFE, ELEMENT_DSE, ELEMENT_PCE, ELEMENT_FIL, ELEMENT_KINDS };

typedef struct ElementCountsRecord {
    int32_t counts[ELEMENT_KINDS];
    int32_t zero[25];
} ElementCountsRecord;

/* program_config_element, one byte per field. */
typedef struct PceRecord {
    uint8_t valid;
    uint8_t element_instance_tag;
    uint8_t object_type;
    uint8_t sampling_frequency_index;
    uint8_t num_front_channel_elements;
    uint8_t num_side_channel_elements;
    uint8_t num_back_channel_elements;
    uint8_t num_lfe_channel_elements;
    uint8_t num_assoc_data_elements;
    uint8_t num_valid_cc_elements;
    uint8_t mono_mixdown_present;
    uint8_t mono_mixdown_element_number;
    uint8_t stereo_mixdown_present;
    uint8_t stereo_mixdown_element_number;
    uint8_t matrix_mixdown_idx_present;
    uint8_t matrix_mixdown_idx;
    uint8_t pseudo_surround_enable;
    uint8_t front_element_is_cpe[15];
    uint8_t front_element_tag_select[15];
    uint8_t side_element_is_cpe[15];
    uint8_t side_element_tag_select[15];
    uint8_t back_element_is_cpe[15];
    uint8_t back_element_tag_select[15];
    uint8_t lfe_element_tag_select[3];
    uint8_t assoc_data_element_tag_select[7];
    uint8_t cc_element_is_ind_sw[15];
    uint8_t valid_cc_element_tag_select[15];
    uint8_t comment_field_bytes;
    uint8_t comment_field_data[264];
} PceRecord;

/* One node of a traced frame. Depth 0 holds the frame's raw_data_block() nodes (with, in a frame
 * of several blocks, their adts_raw_data_block_error_check() nodes); bit positions count from the
 * frame's first bit. Groups have names ending in "()"; a value may be empty. The strings live
 * until the callback returns. */
typedef struct SyntaxNodeRecord {
    int32_t depth;
    int32_t reserved;
    int64_t bit_offset;
    int64_t bit_length;
    const char* name;
    const char* value;
} SyntaxNodeRecord;

typedef void (*syntax_node_callback)(void* context, const SyntaxNodeRecord* node);

/* Owned by the caller; holds pointers, so its size is the platform's (callers pass sizeof). */
typedef struct TraceFrameRecord {
    /* The frame: its first byte and the bytes available from there (at least its frame_length). */
    const uint8_t* frame;
    int32_t length;
    /* Bytes that precede the frame in the stream, or none: the frames among them that end where
     * the frame starts are parsed first, so that syntax carried from frame to frame (the SBR
     * header) is known as it would be in decoding. */
    int32_t context_length;
    const uint8_t* context;
    syntax_node_callback callback;
    void* callback_context;
    /* Written: the result and, when the frame does not parse, why. */
    int32_t result;
    char failure[256];
} TraceFrameRecord;

typedef int32_t (*api_ext_query_fn)(int32_t id, void* out);

MELIORA_EXPORT AACin_Audio_stream* open_AACin_Audio_stream_ex(lookup_callback lookup, void* unused1,
                                                              void* unused2);
MELIORA_EXPORT AACin_Audio_stream* open_AACin_Audio_stream(void);
/* api_ext_query for id 1, null for any other id. */
MELIORA_EXPORT api_ext_query_fn AACin_Audio_GetAPIExt(int32_t id);
/* 1 when out is null or the id unknown, else 0; the caller's buffer is large enough and zeroed. */
MELIORA_EXPORT int32_t api_ext_query(int32_t id, void* out);

#ifdef __cplusplus
}

static_assert(sizeof(AudioFormatRecord) == 92);
static_assert(offsetof(AudioFormatRecord, profile) == 16);
static_assert(offsetof(AudioFormatRecord, channel_configuration) == 28);
static_assert(offsetof(AudioFormatRecord, sampling_rate) == 80);
static_assert(offsetof(AudioFormatRecord, channels) == 88);
static_assert(sizeof(FrameInfoRecord) == 64);
static_assert(offsetof(FrameInfoRecord, he_mode) == 20);
static_assert(sizeof(DecoderSettings) == 128);
static_assert(offsetof(DecoderSettings, max_output_channels) == 64);
static_assert(offsetof(DecoderSettings, start_skip) == 84);
static_assert(offsetof(DecoderSettings, output_limit_low) == 88);
static_assert(offsetof(DecoderSettings, delay_mode) == 96);
static_assert(offsetof(DecoderSettings, strict_syntax) == 100);
static_assert(sizeof(AncillaryDataRecord) == 20);
static_assert(offsetof(AncillaryDataRecord, coarse_grain_timecode_low) == 14);
static_assert(offsetof(AncillaryDataRecord, fine_grain_timecode_low) == 18);
static_assert(sizeof(AncillaryInfoRecord) == 162);
static_assert(offsetof(AncillaryInfoRecord, dynamic_range) == 20);
static_assert(offsetof(AncillaryInfoRecord, dynamic_range.exclude_mask) == 25);
static_assert(offsetof(AncillaryInfoRecord, dynamic_range.additional_excluded_groups) == 89);
static_assert(offsetof(AncillaryInfoRecord, dynamic_range.band_top) == 93);
static_assert(offsetof(AncillaryInfoRecord, dynamic_range.prog_ref_level_present) == 109);
static_assert(offsetof(AncillaryInfoRecord, dynamic_range.dyn_rng_sgn) == 112);
static_assert(offsetof(AncillaryInfoRecord, dynamic_range.dyn_rng_ctl) == 128);
static_assert(sizeof(ElementCountsRecord) == 128);
static_assert(sizeof(PceRecord) == 412);
static_assert(offsetof(PceRecord, pseudo_surround_enable) == 16);
static_assert(offsetof(PceRecord, front_element_is_cpe) == 17);
static_assert(offsetof(PceRecord, lfe_element_tag_select) == 107);
static_assert(offsetof(PceRecord, assoc_data_element_tag_select) == 110);
static_assert(offsetof(PceRecord, cc_element_is_ind_sw) == 117);
static_assert(offsetof(PceRecord, valid_cc_element_tag_select) == 132);
static_assert(offsetof(PceRecord, comment_field_bytes) == 147);
static_assert(offsetof(PceRecord, comment_field_data) == 148);
static_assert(sizeof(AACin_Audio_stream) == 9 * sizeof(void*));
#endif

#endif /* MELIORA_H */
