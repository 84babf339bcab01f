#pragma once
#include "input/CAACBaseReporter.h"
#include "input/CLATMParser.h"
#include "input/DecodingState.h"
#include "output/COutputManager.h"

#include <cstdint>
#include <memory>

class CAACDecoder;
class CBitstreamReader;
class CInputManager;

// The configuration CTRL_INIT_DECODER hands to the engine.
struct EngineSettings {
    int32_t stream_format = STREAM_FORMAT_UNKNOWN;
    int32_t object_type = 2;
    int32_t sampling_rate = 44100;
    int32_t channel_configuration = 2;
    OutputSettings output;
    bool continue_after_error = false;
    bool ignore_crc = false;
    bool strict_syntax = false;
};

// What one decode step did.
struct DecodeStepResult {
    int64_t taken = 0;         // bytes of the working input used
    int32_t written = 0;       // PCM bytes written into the caller's buffer
    int32_t input_bytes = 0;   // the frame information's input count (the payload length in LATM)
    bool frame = false;        // an access unit was rendered (not only staged PCM delivered)
    RenderedFrameInfo info;
};

// Decodes one access unit per step: input side, raw-data-block decoder, rendering.
class CAADEngine : public CAACBaseReporter {
public:
    CAADEngine();
    ~CAADEngine() override;

    void init_callbacks(lookup_callback lookup) override;

    // Output configuration, rebuilt input and output sides, stream configuration; 0 or a
    // negative code. latm is handed to the input side when valid.
    int configure(const EngineSettings& settings, const LatmConfig* latm);

    // One decode step over the working input into the caller's buffer: 0 (a frame or staged PCM
    // delivered), 1 more data, or a negative code.
    int decode_step(const uint8_t* data, int64_t length, uint8_t* out, int32_t capacity, DecodeStepResult& result);

    DecodingState& state() { return state_; }
    // The access units that failed in the last step, and the reason of the last of them.
    int failed_units() const { return failed_units_; }
    const char* failure_text() const { return failure_text_; }
    const int32_t* element_counts() const;
    // True after a configure() that succeeded; before it the engine takes no input.
    bool configured() const { return configured_; }

protected:
    // The raw-data-block decoding and the rendering of a decoded block; tests replace them.
    virtual int decode_block(CBitstreamReader& reader);
    virtual int render(bool silent, const FrameConfiguration& config, RenderedFrameInfo& info);
    COutputManager& output() { return *output_; }

private:
    void set_frame_config(FrameConfiguration& config);
    void note_failure(const char* fallback);

    lookup_callback lookup_ = nullptr;
    DecodingState state_;
    EngineSettings settings_;
    std::unique_ptr<CInputManager> input_;
    std::unique_ptr<COutputManager> output_;
    std::unique_ptr<CAACDecoder> decoder_;
    int32_t zero_counts_[ELEMENT_KINDS]{};
    bool configured_ = false;
    int failed_units_ = 0;
    char failure_text_[CAACBaseReporter::kMessageSize] = {};
};
