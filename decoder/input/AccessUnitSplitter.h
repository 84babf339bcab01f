#pragma once
#include "input/CLATMParser.h"

#include <cstdint>
#include <vector>

class CGenAudioDecoder;
struct DecodingState;

struct AccessUnitSpan {
    int64_t offset;
    int64_t size;
};

// Lists the access units the input side finds in a whole stream, the way the engine's decode
// steps would meet them. ADTS and LATM units are framed by their headers; raw data blocks (raw
// and ADIF streams) carry no length, so their ends come from block_parser, which parses each
// block's syntax; without it the rest of such a stream is one unit.
class AccessUnitSplitter {
public:
    AccessUnitSplitter(DecodingState& state, CGenAudioDecoder* block_parser);

    void hand_over_latm(const LatmConfig& config) { latm_ = config; has_latm_ = true; }
    // The configuration raw data blocks are parsed with when no ADIF header gives one.
    void set_raw_config(int32_t object_type, int32_t sampling_rate, int32_t channel_configuration)
    {
        object_type_ = object_type;
        sampling_rate_ = sampling_rate;
        channel_configuration_ = channel_configuration;
    }

    // Returns the units; bytes_left receives what no unit took (a truncated unit, trailing bytes).
    std::vector<AccessUnitSpan> split(const uint8_t* data, int64_t length, int64_t& bytes_left);

private:
    void set_raw_frame_config(const PceRecord& adif_pce);

    DecodingState& state_;
    CGenAudioDecoder* block_parser_;
    LatmConfig latm_{};
    bool has_latm_ = false;
    int32_t object_type_ = 2;
    int32_t sampling_rate_ = 44100;
    int32_t channel_configuration_ = 2;
};
