#pragma once
#include "input/StreamConfig.h"
#include "meliora.h"

#include <cstdint>

// The configuration of the raw data block being decoded, set by the engine before decode_block.
struct FrameConfig {
    int32_t object_type;
    int32_t sampling_frequency_index;
    int32_t sampling_rate;   // core rate of sampling_frequency_index
    int32_t channel_configuration;
    // Refuse what the lenient decoder tolerates: TNS orders above the maximum, prediction outside Main.
    bool strict;
};

// State the engine shares with the input side and the raw-data-block decoder; it lives with the
// input side, the lowest of them, so that none of them includes upward.
struct DecodingState {
    // StreamFormat code; the input side and the raw-data-block decoder move it from 5 to 0, 2 or 4.
    int32_t stream_format = STREAM_FORMAT_UNKNOWN;
    FrameConfig frame{};
    // Set while the access unit being decoded is protected by an ADTS crc_check.
    bool crc_active = false;
    bool ignore_crc = false;
    // Parse SBR and PS payloads even when they are not decoded, failing the block when they do not parse.
    bool check_sbr_syntax = false;
    int32_t element_counts[ELEMENT_KINDS]{};
    // The last accepted ADTS header; its syncword is 0xFFF while an ADTS frame is decoded.
    AdtsHeaderRecord adts_header{};
    AncillaryDataRecord ancillary{};
    DynamicRangeRecord dynamic_range{};
    // The last program_config_element met in a raw data block (valid = 1).
    PceRecord pce{};
};
