// Drives a decoder stream the way the validation engine does, over arbitrary bytes in arbitrary
// pieces, for every stream format setting.
//
// Input: byte 0 chooses the stream format (bits 0-2), continue-after-error (3), HE-AAC (4), a small
// output buffer (5), ignore-CRC (6) and header detection (7); byte 1 the piece size; byte 2 the
// output sample format (bits 0-2), maximum channels (3-5) and strict judging (6); the rest is the
// stream. One stream object serves every input: CTRL_INIT_DECODER rebuilds what an input can
// change but the channels' state, so inputs cost a decode and not a decoder.
#include "FuzzCheck.h"
#include "meliora.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kFormats[8] = {0, 1, 2, 3, 4, 5, 5, 5};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const uint8_t mode = data[0];
    const size_t piece = 1 + static_cast<size_t>(data[1]) * 7;
    const uint8_t output = data[2];
    data += 3;
    size -= 3;

    static AACin_Audio_stream* const stream = open_AACin_Audio_stream();
    FuzzCheck(stream != nullptr);
    // The stored configuration goes back to that of a new stream, and a detection runs over every
    // input (its findings are kept only where the mode asks for detection), so what an input does
    // never depends on the inputs before it but through the channels' state.
    DecoderSettings defaults;
    std::memset(&defaults, 0xFF, sizeof defaults);
    defaults.stream_format = (mode & 7) == 4 ? STREAM_FORMAT_LATM : STREAM_FORMAT_UNKNOWN;
    defaults.object_type = 2;
    defaults.sampling_rate = 44100;
    defaults.channel_configuration = 2;
    defaults.max_output_channels = 8;
    defaults.output_format = 2;
    defaults.he_aac_enable = defaults.continue_after_error = defaults.ignore_crc = defaults.strict_syntax = 0;
    stream->control(stream, 0, CTRL_INIT_DECODER, &defaults, sizeof defaults);
    stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
    const uint32_t first = static_cast<uint32_t>(size < 65536 ? size : 65536);
    const uint32_t used = stream->feed_bytes(stream, size ? data : nullptr, first);
    FuzzCheck(used <= first);

    // Formats 5 to 7 always detect first; bit 7 makes the others detect too (format 4: bare LATM).
    const bool detect = (mode & 7) >= 5 || (mode & 0x80) != 0;
    DecoderSettings settings = defaults;
    settings.stream_format = (mode & 7) != 6 ? kFormats[mode & 7] : -1;
    if (detect) {
        settings.object_type = settings.sampling_rate = settings.channel_configuration = -1;
    }
    settings.continue_after_error = (mode >> 3) & 1;
    settings.he_aac_enable = (mode >> 4) & 1;
    settings.ignore_crc = (mode >> 6) & 1;
    settings.output_format = output % 6;
    settings.max_output_channels = 1 + (output >> 3) % 8;
    settings.strict_syntax = (output >> 6) & 1;
    if (stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof settings) != 0) {
        return 0;
    }

    const int32_t capacity = (mode & 0x20) ? 1000 : 2048 * 8 * 3;
    static std::vector<uint8_t> pcm(2048 * 8 * 3);
    OutputBufferRecord record{pcm.data(), capacity};
    const uint8_t side[4] = {1, 2, 3, 4};
    stream->control(stream, 0, CTRL_PUT_SIDE_DATA, const_cast<uint8_t*>(side), sizeof side);

    size_t at = 0;
    while (at < size) {
        const size_t length = size - at < piece ? size - at : piece;
        size_t done = 0;
        for (;;) {
            record.size = capacity;
            stream->control(stream, 0, CTRL_SET_OUTPUT, &record, sizeof record);
            const uint32_t left = static_cast<uint32_t>(length - done);
            const uint32_t taken = stream->feed_bytes(stream, data + at + done, left);
            FuzzCheck(taken <= left);
            FuzzCheck(record.size >= 0 && record.size <= capacity);
            const int32_t status = stream->control(stream, 0, CTRL_GET_STATUS, nullptr, 0);
            // Every failed unit sets the error flag and has a reason.
            char reason[256];
            const int32_t failures = stream->control(stream, 0, CTRL_GET_FAILURE, reason, sizeof reason);
            FuzzCheck(failures >= 0);
            FuzzCheck(failures == 0 || ((status & STATUS_FRAME_ERROR) && reason[0] != '\0'));
            if ((status & STATUS_FRAME_DECODED) && record.size > 0) {
                AudioFormatRecord* format = nullptr;
                stream->control(stream, 0, CTRL_GET_FORMAT, &format, MELIORA_AUDIO_FORMAT_SIZE);
                FuzzCheck(format != nullptr);
            }
            done += taken;
            if (taken == 0 || done >= length) {
                break;
            }
        }
        at += length;
    }
    // Flush what is pending, as a caller at the end of its data might.
    record.size = capacity;
    stream->control(stream, 0, CTRL_SET_OUTPUT, &record, sizeof record);
    stream->feed_bytes(stream, nullptr, 0);
    void* side_back = nullptr;
    stream->control(stream, 0, CTRL_GET_SIDE_DATA, &side_back, sizeof side_back);
    uint8_t pce[MELIORA_PCE_ANSWER_SIZE];
    stream->control(stream, 0, CTRL_GET_PCE, pce, sizeof pce);
    uint8_t counts[MELIORA_ELEMENT_COUNTS_SIZE];
    stream->control(stream, 0, CTRL_GET_ELEMENT_COUNTS, counts, sizeof counts);
    // What is left pending must not reach the next input.
    stream->control(stream, 0, CTRL_RESET_INPUT, nullptr, 0);
    return 0;
}
