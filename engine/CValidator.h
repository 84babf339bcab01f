#pragma once
#include "CAACVal.h"
#include "CStreamEvents.h"
#include "meliora.h"

#include <cstdint>
#include <memory>

namespace tessaly {

// The engine state behind the exports: the frame scanner, the decoder stream that decodes each frame
// the scanner takes, and the events. The decoder is opened through an injectable function so tests
// can drive the engine with a stand-in; the scanner's trailing tag reach is a parameter so they can
// see each frame judged in the call that completes it.
class CValidator {
public:
    using stream_opener = AACin_Audio_stream* (*)(lookup_callback, void*, void*);

    static constexpr int32_t kInputCapacity = 5 * 1024 * 1024;
    static constexpr int32_t kOutputCapacity = 32768;

    explicit CValidator(stream_opener opener, int64_t trailing_tag_reach = CAACVal::kMaxTrailingTagBytes);
    ~CValidator();
    CValidator(const CValidator&) = delete;
    CValidator& operator=(const CValidator&) = delete;

    int32_t InitializeValidator();
    int32_t UninitializeValidator();
    int32_t ResetValidator();
    int32_t AddData(const uint8_t* data, int32_t size, bool end_of_stream);
    int32_t GetInitialParameters(int32_t* profile, int32_t* frequency, int32_t* channels) const;
    int32_t GetDecodedFramesCount(int32_t* count) const;
    int32_t GetParsedFramesCount(int32_t* count) const;
    int32_t GetCorruptedFramesCount(int32_t* count) const;
    int32_t GetTotalFramesWithErrorsCount(int32_t* count) const;
    int32_t GetCorruptedFramesReport(uint32_t index, vector_element& entry) const;
    int32_t GetCorruptedFrameReason(uint32_t index, char* reason, int32_t size) const;
    int32_t GetValidationParameterState(int32_t index, uint8_t* state) const;
    int32_t SetValidationParameterState(int32_t index, bool state);

private:
    void parse_pass();
    void decode_frame(const uint8_t* frame, int32_t length, int32_t declared_length);
    bool detect_header(const uint8_t* frame, int32_t length);
    void end_of_stream_steps();
    // Report entries for the tags the scanner found since the last call.
    void report_tags();
    int32_t control(uint32_t code, void* record, int32_t size);
    void reset_settings();
    bool RequireDecoder() const;

    stream_opener opener_;
    const int64_t trailing_tag_reach_;
    AACin_Audio_stream* stream_ = nullptr;
    std::unique_ptr<CAACVal> scanner_;
    std::unique_ptr<uint8_t[]> output_;
    OutputBufferRecord output_record_{};
    DecoderSettings settings_{};
    bool header_search_pending_ = true;
    // Header detection or decoder initialisation failed during the current call.
    bool decode_failed_ = false;
    CStreamEvents events_;
};

} // namespace tessaly
