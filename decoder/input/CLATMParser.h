#pragma once
#include "input/CAACBaseReporter.h"
#include "input/CBitstreamReader.h"
#include "input/StreamConfig.h"

#include <cstdint>
#include <vector>

// A LATM stream configuration (StreamMuxConfig) as one copyable block.
struct LatmConfig {
    static constexpr int kMaxPrograms = 16;
    static constexpr int kMaxLayers = 8;
    static constexpr int kMaxStreams = kMaxPrograms * kMaxLayers;

    uint8_t loas_sync;  // found behind a LOAS sync word
    uint8_t valid;
    int32_t all_streams_same_time_framing;
    int32_t num_sub_frames;
    int32_t num_program;
    int32_t num_layer[kMaxPrograms];
    int32_t stream_index[kMaxPrograms][kMaxLayers];
    int32_t stream_count;
    int32_t frame_length_type[kMaxStreams];
    int32_t payload_length[kMaxStreams]; // bytes
    StreamConfig asc;                    // the last AudioSpecificConfig read
};

// LOAS/LATM: sync search, StreamMuxConfig, PayloadLengthInfo and the access units of the first
// stream (program 0, layer 0), copied into a payload buffer that its own reader walks.
class CLATMParser : public CAACBaseReporter {
public:
    CLATMParser();

    void init_callbacks(lookup_callback lookup) override;

    // 0 synchronised (the reader stands after the AudioMuxElement header), 1 more data, -1 no sync.
    int loas_sync_search(CBitstreamReader& reader);
    // 0 parsed, 1 more data, -1 refused, -4 configuration failure. With accept_truncated a
    // configuration cut off after its first stream's framing is taken (raw LATM header detection).
    int stream_mux_config(CBitstreamReader& reader, bool accept_truncated);
    // 0 or 1 (more data).
    int payload_length_info(CBitstreamReader& reader);
    // The next access unit; on 0 payload_reader() stands at its raw data block.
    int access_unit(CBitstreamReader& reader, bool sync_mode);

    // A configuration found by header detection, used before the stream repeats it.
    void hand_over(const LatmConfig& config);

    const LatmConfig& config() const { return config_; }
    CBitstreamReader& payload_reader() { return payload_reader_; }
    int64_t payload_length() const { return static_cast<int64_t>(payload_.size()); }

private:
    int mux_element_header(CBitstreamReader& reader);
    int read_slot_length(CBitstreamReader& reader, int stream);
    int payload_mux(CBitstreamReader& reader);
    int copy_payload(CBitstreamReader& reader, int stream);

    LatmConfig config_{};
    int subframe_ = 0;
    int pending_skip_bits_ = 0;
    bool handed_over_ = false;
    int chunk_count_ = 0;
    int chunk_stream_[16]{};
    std::vector<uint8_t> payload_;
    CBitstreamReader payload_reader_;
};
