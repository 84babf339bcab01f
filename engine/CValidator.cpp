#include "CValidator.h"

#include "LogDebugMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tessaly {

namespace {

int32_t saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

CValidator::CValidator(stream_opener opener) : opener_(opener)
{
    reset_settings();
}

CValidator::~CValidator()
{
    UninitializeValidator();
}

void CValidator::reset_settings()
{
    // Every field negative: the decoder keeps what it detected or its defaults.
    std::memset(&settings_, 0xFF, sizeof settings_);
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
    if (stream_ != nullptr)
        UninitializeValidator();
    header_search_pending_ = true;
    scanner_ = std::make_unique<CAACVal>();
    events_.Reset();
    output_ = std::make_unique<uint8_t[]>(kOutputCapacity);
    output_record_.buffer = output_.get();
    output_record_.size = kOutputCapacity;
    events_.EnableAllChecks();
    input_ = std::make_unique<CDataBuffer>(kInputCapacity, false);
    stream_ = opener_ != nullptr ? opener_(nullptr, nullptr, nullptr) : nullptr;
    if (stream_ == nullptr) {
        LogDebugMessage("Can`t create AAC Audio Decoder.\n");
        return TESSALY_ERR_FAILED;
    }
    reset_settings();
    control(CTRL_DETECT_HEADER, nullptr, 0);
    return TESSALY_OK;
}

int32_t CValidator::ResetValidator()
{
    events_.Reset();
    reset_settings();
    header_search_pending_ = true;
    if (input_)
        input_->Clear();
    if (scanner_)
        scanner_->Clear();
    // The next stream starts like the first one: with the decoder looking for its header.
    if (stream_ != nullptr)
        control(CTRL_DETECT_HEADER, nullptr, 0);
    return TESSALY_OK;
}

int32_t CValidator::UninitializeValidator()
{
    ResetValidator();
    input_.reset();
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
    const bool has_data = data != nullptr && size > 0;
    if (!end_of_stream && !has_data) {
        LogDebugMessage("No data error.\n");
        return TESSALY_ERR_NO_DATA;
    }
    if (size > input_->FreeSpace()) {
        LogDebugMessage("Error - buffer overrun.\n");
        return TESSALY_ERR_FAILED;
    }
    if (has_data) {
        if (!input_->Append(data, size) || !decode(data, size, end_of_stream)) {
            LogDebugMessage("Could not decode the stream.\n");
            return TESSALY_ERR_FAILED;
        }
    } else if (!header_search_pending_ && input_->PendingSize() > 0) {
        // Bytes an earlier pass left pending are decoded before the end rather than lost.
        decoder_pass(true);
    }
    if (end_of_stream)
        end_of_stream_steps();
    return TESSALY_OK;
}

bool CValidator::decode(const uint8_t* data, int32_t size, bool end_of_stream)
{
    if (!scanner_->Append(data, size))
        return false;
    if (end_of_stream)
        scanner_->SetEndOfStream();
    parse_pass();
    return decoder_pass(end_of_stream);
}

void CValidator::parse_pass()
{
    while (scanner_->GetNextAACFrame()) {
        Tadts_frame header{};
        const bool decoded = parse_adts_frame(scanner_->CurrentFrame(), scanner_->CurrentLength(), header);
        if (!decoded)
            LogDebugMessage("Error in decode - parse_adts_frame call...\n");
        events_.OnParsedFrame(decoded ? &header : nullptr, scanner_->JunkBeforeCurrent(), scanner_->CurrentLength());
        scanner_->ReleaseAACFrame();
    }
}

bool CValidator::decoder_pass(bool end_of_stream)
{
    const uint8_t* position = input_->Pending();
    int32_t remaining = input_->PendingSize();
    int32_t taken_this_call = 0;
    bool succeeded = true;
    for (;;) {
        if (header_search_pending_) {
            if (stream_->feed_bytes(stream_, position, static_cast<uint32_t>(remaining)) == 0) {
                LogDebugMessage("Could not find audio header\n");
                succeeded = false;
                break;
            }
            if (control(CTRL_INIT_DECODER, &settings_, sizeof settings_) != 0) {
                LogDebugMessage("Could not initialize frame parser.\n");
                succeeded = false;
                break;
            }
            header_search_pending_ = false;
        }
        // Past the middle of the input, a step without output ends the pass; the rest waits for the
        // next call. At the end of the stream there is no next call, so everything is fed.
        if (!end_of_stream && taken_this_call >= remaining && output_record_.size == 0)
            break;
        output_record_.size = kOutputCapacity;
        control(CTRL_SET_OUTPUT, &output_record_, sizeof output_record_);
        const uint32_t fed = stream_->feed_bytes(stream_, position, static_cast<uint32_t>(remaining));
        const int32_t taken = static_cast<int32_t>(std::min<uint32_t>(fed, static_cast<uint32_t>(remaining)));
        taken_this_call += taken;
        position += taken;
        remaining -= taken;
        process_state();
        if (remaining == 0 || taken == 0)
            break;
    }
    input_->Drop(taken_this_call);
    return succeeded;
}

void CValidator::process_state()
{
    const int32_t status = control(CTRL_GET_STATUS, nullptr, 0);
    if (events_.OnDecoderStep(status, output_record_.size)) {
        void* format = nullptr;
        control(CTRL_GET_FORMAT, &format, MELIORA_AUDIO_FORMAT_SIZE);
    }
}

void CValidator::end_of_stream_steps()
{
    const uint32_t decoder_junk = stream_->feed_bytes(stream_, nullptr, 0);
    scanner_->SetEndOfStream();
    parse_pass();
    scanner_->GetRemainingJunk();
    const int64_t junk = scanner_->JunkBeforeCurrent();
    if (static_cast<int64_t>(decoder_junk) != junk)
        LogDebugMessage("Warning - Decoding and parsing junk are not equal.\n");
    events_.OnEndJunk(junk);
}

int32_t CValidator::GetInitialParameters(int32_t* profile, int32_t* frequency, int32_t* channels) const
{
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
    // The decoder's first frame yields no output; counting it here keeps the count to the frames.
    *count = saturate(events_.DecodedCount() + 1);
    return TESSALY_OK;
}

int32_t CValidator::GetParsedFramesCount(int32_t* count) const
{
    if (!RequireDecoder())
        return TESSALY_ERR_NOT_INITIALIZED;
    if (count == nullptr)
        return TESSALY_ERR_FAILED;
    const int64_t parsed = events_.ParsedCount();
    const int64_t decoded = events_.DecodedCount();
    if (parsed - 1 < decoded) {
        char line[128];
        std::snprintf(line, sizeof line, "Warning - Parsed frames [%i] are less than the decoded ones [%i].\n",
                      saturate(parsed - 1), saturate(decoded));
        LogDebugMessage(line);
    }
    *count = saturate(std::max(parsed, decoded));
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
    *count = saturate(std::max<int64_t>(events_.ParsedCount() - events_.DecodedCount() - 1, 0));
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

int32_t CValidator::GetValidationParameterState(int32_t index, uint8_t* state) const
{
    if (!CStreamEvents::IsAcceptedIndex(index))
        return TESSALY_ERR_FAILED;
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
    if (CStreamEvents::IsSwitchIndex(index))
        events_.SetSwitch(index, state);
    return TESSALY_OK;
}

} // namespace tessaly
