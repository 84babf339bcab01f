#include "LibraryDecoder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AdifStart.h"
#include "DynamicLibrary.h"
#include "meliora.h"

DecodedPcm DecodeWithLibrary(const std::string& path, int max_channels)
{
    DecodedPcm result;
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.empty()) {
        result.error = "cannot read " + path;
        return result;
    }
    static DynamicLibrary library;
    if (!library.IsLoaded() && !library.Load(std::string(FRAMESCOPE_BIN_DIR) + "/libcv_meliora.so")) {
        result.error = "cannot load libcv_meliora.so: " + library.LastError();
        return result;
    }
    const auto open = library.Function<AACin_Audio_stream* (*)(lookup_callback, void*, void*)>("open_AACin_Audio_stream_ex");
    AACin_Audio_stream* stream = open ? open(nullptr, nullptr, nullptr) : nullptr;
    if (!stream) {
        result.error = "cannot open a stream";
        return result;
    }
    DecoderSettings settings;
    std::memset(&settings, 0xFF, sizeof(settings));
    if (const auto adif = cli::ReadAdifStart(data.data(), data.size())) {
        // As the decode command does: ADIF is named, not detected.
        settings.stream_format = STREAM_FORMAT_ADIF;
        settings.object_type = adif->object_type;
        settings.sampling_rate = adif->sampling_rate;
        settings.channel_configuration = 0;
    } else {
        stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
        if (stream->feed_bytes(stream, data.data(), static_cast<uint32_t>(data.size())) == 0) {
            stream->release(stream);
            result.error = "no header found";
            return result;
        }
    }
    settings.max_output_channels = max_channels;
    settings.output_format = MELIORA_OUTPUT_FLOAT32;
    settings.he_aac_enable = 0;
    settings.start_skip = 0;
    if (stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof(settings)) != 0) {
        stream->release(stream);
        result.error = "initialisation refused";
        return result;
    }
    std::vector<uint8_t> pcm(1 << 16);
    OutputBufferRecord record{};
    const auto step = [&](const uint8_t* input, uint32_t length) {
        record.buffer = pcm.data();
        record.size = static_cast<int32_t>(pcm.size());
        stream->control(stream, 0, CTRL_SET_OUTPUT, &record, sizeof(record));
        const uint32_t taken = stream->feed_bytes(stream, input, length);
        const int32_t status = stream->control(stream, 0, CTRL_GET_STATUS, nullptr, 0);
        if (status & STATUS_FRAME_DECODED) {
            FrameInfoRecord* info = nullptr;
            stream->control(stream, 0, CTRL_GET_FORMAT, &info, sizeof(FrameInfoRecord));
            if (info && info->input_bytes > 0 && (taken > 0 || length == 0)) {
                ++result.frames_decoded;
                result.rate = info->sampling_rate;
                if (info->channels > 0) result.channels = info->channels;
            }
        }
        for (int32_t i = 0; i + 3 < record.size; i += 4) {
            float v;
            std::memcpy(&v, &pcm[static_cast<size_t>(i)], 4);
            result.samples.push_back(v * 32768.0f);
        }
        return std::make_pair(taken, status);
    };
    size_t position = 0;
    while (position < data.size()) {
        const auto [taken, status] = step(data.data() + position, static_cast<uint32_t>(data.size() - position));
        if (taken == 0 && !(status & STATUS_FRAME_DECODED)) break;
        position += taken;
    }
    for (int guard = 0; guard < 4096; ++guard) {
        const auto [taken, status] = step(nullptr, 0);
        (void)taken;
        if (!(status & STATUS_FRAME_DECODED) || record.size == 0) break;
    }
    stream->finish(stream, 0);
    stream->release(stream);
    result.ok = result.channels > 0;
    if (!result.ok) result.error = "nothing decoded";
    return result;
}
