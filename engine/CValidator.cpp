/*
 * Drives one validation run. Bytes from AddData go into the CAACVal scanner, and each frame it
 * hands out is parsed for its ADTS header, reported to CStreamEvents, then fed alone to the
 * decoder stream from the opener. The decoder's status and failure text become that frame's
 * verdict. InitializeValidator must come first: until it has, AddData and the count and report
 * getters return TESSALY_ERR_NOT_INITIALIZED. At end of stream the remaining tags and trailing
 * junk are reported, and the getters clamp 64-bit counts to int32.
 */
#include "CValidator.h"

#include "LogDebugMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tessaly {

namespace {

// Counts beyond int32 are reported as the int32 maximum instead of wrapping.
int32_t saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

CValidator::CValidator(stream_opener opener, int64_t trailing_tag_reach)
    : opener_(opener), trailing_tag_reach_(trailing_tag_reach)
{
    reset_settings();
}

CValidator::~CValidator()
{
    UninitializeValidator();
}

void CValidator::reset_settings()
{
    // Every field negative: the decoder keeps what it detected or its defaults. The decoder sees
    // only frames the scanner took, so it is told the framing. It judges strictly: HE-AAC stays off,
    // but its payloads are read so a damaged one does not pass, and constraints that a lenient
    // decoder tolerates are refused.
    std::memset(&settings_, 0xFF, sizeof settings_);
    settings_.stream_format = STREAM_FORMAT_ADTS;
    settings_.strict_syntax = 1;
}

int32_t CValidator::control(uint32_t code, void* record, int32_t size)
{
    return stream_->control(stream_, 0, code, record, size);
}

bool CValidator::RequireDecoder() const
{
    if (stream_ != nullptr)
        return true;
    LogDebugMessage("AAC Audio Decoder not initialized.\n");
    return false;
}

int32_t CValidator::InitializeValidator()
{
    // A second initialization first finishes and releases the previous decoder stream and scanner.
    if (stream_ != nullptr)
        UninitializeValidator();
    header_search_pending_ = true;
    scanner_ = std::make_unique<CAACVal>(CAACVal::kBufferCapacity, trailing_tag_reach_);
    events_.Reset();
    output_ = std::make_unique<uint8_t[]>(kOutputCapacity);
    output_record_.buffer = output_.get();
    output_record_.size = kOutputCapacity;
    events_.EnableAllChecks();
    stream_ = opener_ != nullptr ? opener_(nullptr, nullptr, nullptr) : nullptr;
    // On this failure the scanner and output block stay allocated, but stream_ is null, so AddData
    // and the getters keep refusing.
    if (stream_ == nullptr) {
        LogDebugMessage("Can`t create AAC Audio Decoder.\n");
        return TESSALY_ERR_FAILED;
    }
    reset_settings();
    // header_search_pending_ makes the first frame go through detect_header, which sends the
    // settings once the header is found.
    control(CTRL_DETECT_HEADER, nullptr, 0);
    return TESSALY_OK;
}

int32_t CValidator::ResetValidator()
{
    events_.Reset();
    reset_settings();
    header_search_pending_ = true;
    if (scanner_)
        scanner_->Clear();
    // The next stream starts like the first one: with the decoder looking for its header.
    if (stream_ != nullptr)
        control(CTRL_DETECT_HEADER, nullptr, 0);
    return TESSALY_OK;
}

int32_t CValidator::UninitializeValidator()
{
    // Reset runs first, while stream_ is still set, so the decoder gets its header-search request
    // before it is finished and released.
    ResetValidator();
    if (stream_ != nullptr) {
        stream_->finish(stream_, 0);
        stream_->release(stream_);
        stream_ = nullptr;
    }
    scanner_.reset();
    return TESSALY_OK;
}

int32_t CValidator::AddData(const uint8_t* data, int32_t size, bool end_of_stream)
{
    if (!RequireDecoder())
        return TESSALY_ERR_NOT_INITIALIZED;
    // A call with no bytes but end_of_stream set only marks the end and flushes what the scanner
    // still holds.
    const bool has_data = data != nullptr && size > 0;
    if (!end_of_stream && !has_data) {
        LogDebugMessage("No data error.\n");
        return TESSALY_ERR_NO_DATA;
    }
    // Callers hand in pieces well below the input capacity; a larger one is refused whole.
    if (size > kInputCapacity - scanner_->PendingSize()) {
        LogDebugMessage("Error - buffer overrun.\n");
        return TESSALY_ERR_FAILED;
    }
    if (has_data && !scanner_->Append(data, size)) {
        LogDebugMessage("Could not decode the stream.\n");
        return TESSALY_ERR_FAILED;
    }
    if (end_of_stream)
        scanner_->SetEndOfStream();
    // Cleared per call: only a failed header search among this call's frames makes the call return
    // failure.
    decode_failed_ = false;
    parse_pass();
    // The end is judged even after a frame failed here, so the result does not depend on which
    // piece that frame came in.
    if (end_of_stream)
        end_of_stream_steps();
    if (decode_failed_) {
        LogDebugMessage("Could not decode the stream.\n");
        return TESSALY_ERR_FAILED;
    }
    return TESSALY_OK;
}

void CValidator::parse_pass()
{
    // Each pass handles one frame. Its preceding tags are reported first so their entries come
    // before the frame's; then come the header parse, positioning and decoding. ReleaseAACFrame
    // comes last because CurrentFrame is read until then.
    while (scanner_->GetNextAACFrame()) {
        report_tags();
        Tadts_frame header{};
        const bool decoded = parse_adts_frame(scanner_->CurrentFrame(), scanner_->CurrentLength(), header);
        if (!decoded)
            LogDebugMessage("Error in decode - parse_adts_frame call...\n");
        // A frame whose header fails to parse is still counted and positioned, with a null header
        // so the events fall back to the last header seen.
        events_.OnParsedFrame(decoded ? &header : nullptr, scanner_->JunkBeforeCurrent(),
                              scanner_->TagBytesBeforeCurrent(), scanner_->CurrentLength());
        decode_frame(scanner_->CurrentFrame(), scanner_->CurrentLength(), scanner_->CurrentDeclaredLength());
        scanner_->ReleaseAACFrame();
    }
}

bool CValidator::detect_header(const uint8_t* frame, int32_t length)
{
    // The flag is cleared only on success, so a failed search is retried on the next frame.
    if (stream_->feed_bytes(stream_, frame, static_cast<uint32_t>(length)) == 0) {
        LogDebugMessage("Could not find audio header\n");
        return false;
    }
    if (control(CTRL_INIT_DECODER, &settings_, sizeof settings_) != 0) {
        LogDebugMessage("Could not initialize frame parser.\n");
        return false;
    }
    header_search_pending_ = false;
    return true;
}

// One decoder step per frame the scanner took, so that each verdict belongs to exactly that frame
// however the stream was cut into pieces.
void CValidator::decode_frame(const uint8_t* frame, int32_t length, int32_t declared_length)
{
    // A frame cut short by the end of the stream never reaches the decoder and counts as parsed
    // but not decoded. Example text: "Truncated frame: 300 of 512 bytes."
    if (length < declared_length) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "Truncated frame: %d of %d bytes.", length, declared_length);
        events_.OnFrameCorrupted(reason);
        return;
    }
    if (header_search_pending_ && !detect_header(frame, length)) {
        decode_failed_ = true;
        events_.OnFrameCorrupted("Could not find audio header");
        return;
    }
    output_record_.size = kOutputCapacity;
    control(CTRL_SET_OUTPUT, &output_record_, sizeof output_record_);
    stream_->feed_bytes(stream_, frame, static_cast<uint32_t>(length));
    int32_t status = control(CTRL_GET_STATUS, nullptr, 0);
    // Neither bit set means the decoder is still waiting for bytes of this frame.
    if ((status & (STATUS_FRAME_DECODED | STATUS_FRAME_ERROR)) == 0) {
        // The decoder keeps a frame it could not finish for more bytes that will never belong to
        // it: it is dropped now and counted as failed.
        stream_->feed_bytes(stream_, nullptr, 0);
        status = control(CTRL_GET_STATUS, nullptr, 0) | STATUS_FRAME_ERROR;
    }
    // A frame fails on the error bit or when CTRL_GET_FAILURE returns a positive value. The second
    // call then fetches the text, with a fixed fallback when the decoder gives none.
    if ((status & STATUS_FRAME_ERROR) != 0 || control(CTRL_GET_FAILURE, nullptr, 0) > 0) {
        char reason[256];
        reason[0] = '\0';
        control(CTRL_GET_FAILURE, reason, sizeof reason);
        events_.OnFrameCorrupted(reason[0] != '\0' ? reason : "The frame could not be decoded");
        return;
    }
    events_.OnFrameDecoded();
    void* format = nullptr;
    control(CTRL_GET_FORMAT, &format, MELIORA_AUDIO_FORMAT_SIZE);
}

void CValidator::end_of_stream_steps()
{
    // Tags still pending are reported before the end junk. GetRemainingJunk may add the trailing
    // APEv2 or ID3v1 tags, which the second call reports after the end-junk entry.
    report_tags();
    scanner_->GetRemainingJunk();
    events_.OnEndJunk(scanner_->JunkBeforeCurrent());
    report_tags();
}

void CValidator::report_tags()
{
    // Timestamps are in 90 kHz ticks: 180000 ticks report as 2.0 seconds, and tags without one
    // report -1.
    constexpr double kTicksPerSecond = 90000.0;
    for (const found_tag& tag : scanner_->Tags())
        events_.OnTag(media_tags::tag_format_name(tag.format), tag.offset, tag.size,
                      tag.has_timestamp ? static_cast<double>(tag.ticks) / kTicksPerSecond : -1.0);
    scanner_->ClearTags();
}

int32_t CValidator::GetInitialParameters(int32_t* profile, int32_t* frequency, int32_t* channels) const
{
    // This needs only a parsed header, not an initialized decoder.
    if (!events_.HeaderCaptured())
        return TESSALY_ERR_FAILED;
    const auto& fixed = events_.InitialHeader().adts_fixed_header;
    if (profile != nullptr)
        *profile = static_cast<int32_t>(fixed.profile);
    if (frequency != nullptr)
        *frequency = get_sampling_frequency(fixed.sampling_frequency_index);
    if (channels != nullptr)
        *channels = static_cast<int32_t>(fixed.channel_configuration);
    return TESSALY_OK;
}

int32_t CValidator::GetDecodedFramesCount(int32_t* count) const
{
    if (!RequireDecoder())
        return TESSALY_ERR_NOT_INITIALIZED;
    if (count == nullptr)
        return TESSALY_ERR_FAILED;
    *count = saturate(events_.DecodedCount());
    return TESSALY_OK;
}

int32_t CValidator::GetParsedFramesCount(int32_t* count) const
{
    if (!RequireDecoder())
        return TESSALY_ERR_NOT_INITIALIZED;
    if (count == nullptr)
        return TESSALY_ERR_FAILED;
    // Every decoded frame is a parsed one, so the parsed count is never the smaller.
    *count = saturate(events_.ParsedCount());
    return TESSALY_OK;
}

int32_t CValidator::GetCorruptedFramesCount(int32_t* count) const
{
    if (!RequireDecoder())
        return TESSALY_ERR_NOT_INITIALIZED;
    if (count == nullptr)
        return TESSALY_ERR_FAILED;
    *count = saturate(static_cast<int64_t>(events_.Entries().size()));
    return TESSALY_OK;
}

int32_t CValidator::GetTotalFramesWithErrorsCount(int32_t* count) const
{
    if (!RequireDecoder())
        return TESSALY_ERR_NOT_INITIALIZED;
    if (count == nullptr)
        return TESSALY_ERR_FAILED;
    *count = saturate(events_.ParsedCount() - events_.DecodedCount());
    return TESSALY_OK;
}

int32_t CValidator::GetCorruptedFramesReport(uint32_t index, vector_element& entry) const
{
    if (!RequireDecoder())
        return TESSALY_ERR_NOT_INITIALIZED;
    const auto& entries = events_.Entries();
    if (index >= entries.size()) {
        LogDebugMessage("Incorrect index input.\n");
        return TESSALY_ERR_INDEX;
    }
    entry = entries[index];
    return TESSALY_OK;
}

int32_t CValidator::GetCorruptedFrameReason(uint32_t index, char* reason, int32_t size) const
{
    if (!RequireDecoder())
        return TESSALY_ERR_NOT_INITIALIZED;
    if (index >= events_.Entries().size()) {
        LogDebugMessage("Incorrect index input.\n");
        return TESSALY_ERR_INDEX;
    }
    if (reason == nullptr || size <= 0)
        return TESSALY_ERR_FAILED;
    const std::string_view text = events_.Reason(index);
    // At most size - 1 bytes are copied and the text is always terminated, so size 1 yields an
    // empty string.
    reason[text.copy(reason, static_cast<size_t>(size) - 1)] = '\0';
    return TESSALY_OK;
}

int32_t CValidator::GetValidationParameterState(int32_t index, uint8_t* state) const
{
    if (!CStreamEvents::IsAcceptedIndex(index))
        return TESSALY_ERR_FAILED;
    // An accepted index without a switch succeeds and leaves state untouched.
    if (!CStreamEvents::IsSwitchIndex(index))
        return TESSALY_OK;
    if (state == nullptr)
        return TESSALY_ERR_FAILED;
    *state = events_.Switch(index) ? 1 : 0;
    return TESSALY_OK;
}

int32_t CValidator::SetValidationParameterState(int32_t index, bool state)
{
    if (!CStreamEvents::IsAcceptedIndex(index))
        return TESSALY_ERR_FAILED;
    // An accepted index without a switch succeeds but changes nothing.
    if (CStreamEvents::IsSwitchIndex(index))
        events_.SetSwitch(index, state);
    return TESSALY_OK;
}

} // namespace tessaly
