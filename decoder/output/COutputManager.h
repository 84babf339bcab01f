#pragma once
#include <cstdint>
#include <memory>

#include "input/CAACBaseReporter.h"

class CAACDecoder;
class CAACPlusDecoder;
class CChannelReconstructor;

// Output configuration taken over at decoder initialisation.
struct OutputSettings {
    int32_t sample_format = 2;        // 0 u8, 1 s8, 2 s16le, 3 s16be, 4 s24le, 5 s24be
    int32_t max_channels = 8;         // further limited to 8
    bool he_enabled = false;
    int32_t start_skip_ticks = -1;    // 27 MHz ticks, -1 selects the default skip
    int64_t output_limit_ticks = -1;  // 27 MHz ticks, 0 or negative: no limit
    int32_t delay_mode = -1;          // -1 acts as 0
};

// The configuration of the frame being rendered.
struct FrameConfiguration {
    int object_type = 2;
    int sampling_frequency_index = 4;
    int channel_configuration = 2;  // used for silent frames before any rendered frame
};

// What a rendered frame reports (the output half of the frame information record).
struct RenderedFrameInfo {
    int32_t output_bytes = 0;
    int32_t sampling_rate = 0;
    int32_t channels = 0;
    int32_t samples = 1024;
    int32_t he_mode = 0;  // 0 plain AAC, 1 SBR, 2 SBR with parametric stereo
};

// Renders decoded blocks to PCM in the caller's buffer: reconstruction, HE-AAC, start skip,
// output limit, channel map or downmix, sample conversion, and staging of what does not fit.
// Built anew at every decoder initialisation, so its render state restarts with it.
class COutputManager : public CAACBaseReporter {
public:
    explicit COutputManager(const OutputSettings& settings);
    ~COutputManager() override;

    // The caller's buffer for the current feed call; resets the count of bytes written.
    void set_target(uint8_t* buffer, int32_t capacity);
    int32_t bytes_written() const { return written_; }

    // PCM of an earlier frame still waiting for room in the caller's buffer.
    bool has_staged() const { return staged_ > delivered_; }
    // Delivers staged bytes: 0 when some were delivered, 1 when nothing is staged or no room.
    int flush();

    // Renders the block just decoded; 0 or a negative code.
    int render_frame(CAACDecoder& decoder, const FrameConfiguration& config, RenderedFrameInfo& info);
    // Renders the silent frame of a failed access unit (continue-after-error).
    int render_silent_frame(const FrameConfiguration& config, RenderedFrameInfo& info);

    // Writes one frame of float channels (null channels: a flush); 0, 1 (flush only) or -3.
    int write(const float* const* channels, int samples, int channel_count, RenderedFrameInfo& info,
              bool silent);

    int sample_format() const { return format_; }
    int bytes_per_sample() const { return bytes_per_sample_; }
    int max_channels() const { return max_channels_; }
    int64_t remaining_limit() const { return limit_; }
    int frames_rendered() const { return frames_rendered_; }

private:
    int render_he(CAACDecoder& decoder, int rate, int block_channels, const float** channels, int& channel_count);
    int interleave(const float* const* source, int samples, int source_channels, int channels);
    int prepare_downmix(int source_channels, int channels);
    void convert_block(int64_t count, bool silent, uint8_t* out) const;
    void set_skip_and_limit(int core_rate, int he);

    OutputSettings settings_;
    int format_ = 2;
    int bytes_per_sample_ = 2;
    int max_channels_ = 8;

    uint8_t* target_ = nullptr;
    int32_t capacity_ = 0;
    int32_t written_ = 0;

    std::unique_ptr<uint8_t[]> staging_;
    int64_t staging_size_ = 0;
    int64_t staged_ = 0;
    int64_t delivered_ = 0;

    std::unique_ptr<float[]> interleave_;
    int64_t interleave_size_ = 0;

    std::unique_ptr<float[]> downmix_;
    int downmix_source_ = 0;
    int downmix_channels_ = 0;

    int64_t limit_ = -1;
    int64_t start_skip_ = 0;
    int frames_rendered_ = 0;
    int last_channels_ = 0;
    bool last_block_had_sbr_ = false;

    std::unique_ptr<CChannelReconstructor> reconstructor_;
    std::unique_ptr<CAACPlusDecoder> aac_plus_;
};
