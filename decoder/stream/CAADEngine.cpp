/*
 * Drives one decode step: the input manager yields access units, the raw-data-block decoder
 * decodes each one, and the output manager renders the result or delivers PCM staged earlier.
 * configure must succeed before any step. It rebuilds the input and output sides, while the
 * decoder is created lazily on the first block. All three share state_, through which the ADTS
 * header, LATM configuration and settings decide each frame's configuration. Units that fail are
 * counted per step, and the reason for the last failure is kept.
 */
#include "stream/CAADEngine.h"

#include "input/CBitstreamReader.h"
#include "input/CInputManager.h"
#include "input/ConfigChecks.h"
#include "syntax/CAACDecoder.h"
#include "syntax/SyntaxCodes.h"

#include <cstdio>
#include <new>

CAADEngine::CAADEngine() = default;

CAADEngine::~CAADEngine() = default;

void CAADEngine::init_callbacks(lookup_callback lookup)
{
    CAACBaseReporter::init_callbacks(lookup);
    // Kept so that the parts created later by configure and decode_block receive the same
    // callback; parts that already exist get it now.
    lookup_ = lookup;
    if (input_) {
        input_->init_callbacks(lookup);
    }
    if (output_) {
        output_->init_callbacks(lookup);
    }
    if (decoder_) {
        decoder_->init_callbacks(lookup);
    }
}

const int32_t* CAADEngine::element_counts() const
{
    // Before the first block there is no decoder, so the counts read as all zeros.
    return decoder_ ? decoder_->element_counts() : zero_counts_;
}

int CAADEngine::configure(const EngineSettings& settings, const LatmConfig* latm)
{
    // Cleared first, so a configure that fails at any check leaves the engine refusing input.
    configured_ = false;
    int result = check_output_format(settings.output.sample_format);
    if (result == MELIORA_OK) {
        result = check_max_output_channels(settings.output.max_channels);
    }
    if (result != MELIORA_OK) {
        return result;
    }
    settings_ = settings;
    // HE-AAC output stays off when the build lacks the capability, whatever the caller asked for.
    settings_.output.he_enabled = settings.output.he_enabled && MELIORA_HE_AAC_CAPABILITY != 0;

    // A failed nothrow allocation yields null; both sides are then dropped together, so neither
    // exists without the other.
    input_.reset(new (std::nothrow) CInputManager(&state_));
    output_.reset(new (std::nothrow) COutputManager(settings_.output));
    if (!input_ || !output_) {
        input_.reset();
        output_.reset();
        return MELIORA_ERR_ALLOC;
    }
    if (decoder_) {
        decoder_->zero_channel_buffers();
    }
    input_->init_callbacks(lookup_);
    output_->init_callbacks(lookup_);

    // These checks run after the sides are rebuilt, so failing them leaves new but unconfigured
    // sides.
    result = check_stream_format(settings.stream_format);
    if (result == MELIORA_OK) {
        result = check_configuration(settings.object_type, settings.sampling_rate, settings.channel_configuration);
    }
    if (result != MELIORA_OK) {
        return result;
    }
    state_.stream_format = settings.stream_format;
    state_.ignore_crc = settings.ignore_crc;
    // Decoding HE-AAC reads the payloads anyway; the check is for when they would go unread.
    state_.check_sbr_syntax = settings.strict_syntax && !settings_.output.he_enabled;
    state_.frame.strict = settings.strict_syntax;
    if (latm != nullptr && latm->valid) {
        input_->hand_over_latm(*latm);
    }
    configured_ = true;
    return MELIORA_OK;
}

void CAADEngine::set_frame_config(FrameConfiguration& config)
{
    const StreamConfig* latm = input_->latm_stream_config();
    FrameConfig& frame = state_.frame;
    // An ADTS header takes precedence, then a LATM stream configuration, then the settings. With
    // ADTS, the object type is the header's profile + 1, unless a LATM configuration exists and
    // the frame's current object type is above 4, in which case LATM's object type is kept.
    if (state_.adts_header.syncword == 0xFFF) {
        const AdtsHeaderRecord& header = state_.adts_header;
        if (!(latm != nullptr && frame.object_type > 4)) {
            frame.object_type = header.profile + 1;
        } else {
            frame.object_type = latm->object_type;
        }
        frame.sampling_frequency_index = header.sampling_frequency_index;
        frame.channel_configuration = header.channel_configuration;
    } else if (latm != nullptr) {
        frame.object_type = latm->object_type;
        frame.sampling_frequency_index = sampling_index_of_rate(latm->sampling_rate);
        frame.channel_configuration = latm->channel_configuration;
    } else {
        frame.object_type = settings_.object_type;
        frame.sampling_frequency_index = sampling_index_of_rate(settings_.sampling_rate);
        frame.channel_configuration = settings_.channel_configuration;
    }
    // Derived from the index so that the rate and the index always agree.
    frame.sampling_rate = sampling_rate_of_index(frame.sampling_frequency_index);
    config.object_type = frame.object_type;
    config.sampling_frequency_index = frame.sampling_frequency_index;
    config.channel_configuration = frame.channel_configuration;
}

int CAADEngine::decode_block(CBitstreamReader& reader)
{
    if (!decoder_) {
        // Created on the first block and kept across configure calls; configure only zeroes its
        // channel buffers.
        decoder_.reset(new (std::nothrow) CAACDecoder(&state_));
        if (!decoder_) {
            return MELIORA_ERR_ALLOC;
        }
        decoder_->init_callbacks(lookup_);
    }
    return decoder_->decode_block(reader);
}

int CAADEngine::render(bool silent, const FrameConfiguration& config, RenderedFrameInfo& info)
{
    // A silent frame stands in for a unit that failed under continue_after_error, or when no
    // decoder exists yet.
    if (silent || !decoder_) {
        return output_->render_silent_frame(config, info);
    }
    return output_->render_frame(*decoder_, config, info);
}

void CAADEngine::note_failure(const char* fallback)
{
    ++failed_units_;
    const char* text = CAACBaseReporter::last_error();
    // Without a recorded error the fallback is used; snprintf truncates the text to the buffer.
    std::snprintf(failure_text_, sizeof failure_text_, "%s", text[0] != '\0' ? text : fallback);
}

int CAADEngine::decode_step(const uint8_t* data, int64_t length, uint8_t* out, int32_t capacity,
                            DecodeStepResult& result)
{
    // Counters and text describe only this step.
    result = DecodeStepResult{};
    failed_units_ = 0;
    failure_text_[0] = '\0';
    if (!configured()) {
        return MELIORA_ERR_INVALID;
    }
    output_->set_target(out, capacity);
    // Staged PCM is delivered before any new input is read; result.frame stays false.
    if (output_->has_staged()) {
        output_->flush();
        result.written = output_->bytes_written();
        return MELIORA_OK;
    }
    if (data == nullptr || length <= 0) {
        return MELIORA_ERR_NO_INPUT;
    }
    int code = input_->set_input(data, length);
    if (code != MELIORA_OK) {
        return code;
    }
    CBitstreamReader& reader = input_->reader();
    FrameConfiguration config;
    bool silent = false;
    for (;;) {
        // Cleared so that note_failure sees only this unit's error.
        CAACBaseReporter::clear_last_error();
        code = input_->next_access_unit();
        // Only negative codes count as failures; a positive code, such as a request for more data,
        // returns without one.
        if (code < 0) {
            note_failure("The access unit could not be read");
        }
        if (code != MELIORA_OK) {
            return code;
        }
        set_frame_config(config);
        const bool latm = input_->in_latm();
        CBitstreamReader& unit = input_->access_unit_reader();
        int block = decode_block(unit);
        const char* reason = "The raw data block could not be decoded";
        if (state_.adts_header.syncword == 0xFFF) {
            // The input side hands out an ADTS frame only when all of it is present, so a block that
            // ran out of bytes, or that ends beyond its frame, is broken rather than incomplete.
            const int64_t frame_end = input_->frame_start() + state_.adts_header.frame_length;
            // For example, a block that wants more bytes after overrunning a complete frame
            // becomes a CRC error instead of a request for more data.
            if ((block > 0 && unit.overrun()) || (block == MELIORA_OK && unit.bit_position() > 8 * frame_end)) {
                block = MELIORA_ERR_CRC;
                reason = kPastFrameEndText;
            }
            // Of a frame with several raw data blocks only the first is decoded. The frame is all
            // there, so a block that overran it leaves the reader usable at its end.
            reader.restore(CBitstreamReader::Position{8 * frame_end});
        }
        if (block > 0) {
            return MELIORA_MORE_DATA;
        }
        if (block < 0) {
            note_failure(reason);
        }
        // Outside LATM, a reader that ran past its input means more data is needed; in LATM this
        // cannot happen, so it is an error.
        if (reader.overrun() || reader.bits_left() < 0) {
            return latm ? MELIORA_ERR_INVALID : MELIORA_MORE_DATA;
        }
        if (!latm) {
            // Aligns the reader to the next byte: a position of 13 skips 3 bits, a position of 16
            // skips none.
            reader.skip_bits_no_crc((8 - (reader.bit_position() & 7)) & 7);
        }
        // LATM judges by the bits left in the access unit, the other formats by the working input.
        const bool holds_data = (latm ? unit : reader).bits_left() > 0;
        if (block == MELIORA_OK) {
            break;
        }
        // The failed unit is rendered silent, so each step still yields a frame.
        if (settings_.continue_after_error) {
            silent = true;
            break;
        }
        // With data left, the loop moves on to the next unit; the failure stays counted.
        if (!holds_data) {
            return block;
        }
    }
    result.taken = reader.bytes_used();
    // In LATM the frame information counts the payload length rather than the bytes taken.
    result.input_bytes = input_->in_latm() ? static_cast<int32_t>(input_->payload_length()) : static_cast<int32_t>(result.taken);
    code = render(silent, config, result.info);
    result.written = output_->bytes_written();
    if (code < 0) {
        note_failure("The frame could not be rendered");
        return code;
    }
    result.frame = true;
    return MELIORA_OK;
}
