/*
 * Reads the whole file, opens a stream through the shared decoder library, sets it up either from
 * an ADIF header or by header detection on the fed bytes, then runs a feed loop and turns float32
 * output into samples on the 16-bit scale. The library handle is a function-local static, so a
 * successful load is reused by every later call. Once a stream exists, each failure path releases
 * it before returning an error string with ok left false.
 */
#include "LibraryDecoder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AdifStart.h"
#include "DynamicLibrary.h"
#include "MelioraFeedLoop.h"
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
    // Function-local static: a failed load leaves IsLoaded false, so the next call tries to load
    // again.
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
    // Every field that is not assigned below keeps the all-one bytes written here.
    std::memset(&settings, 0xFF, sizeof(settings));
    if (const auto adif = cli::ReadAdifStart(data.data(), data.size())) {
        // As the decode command does: ADIF is named, not detected.
        settings.stream_format = STREAM_FORMAT_ADIF;
        settings.object_type = adif->object_type;
        settings.sampling_rate = adif->sampling_rate;
        settings.channel_configuration = 0;
    } else {
        // On the detection path the whole file is fed once before initialisation, and a return of
        // 0 is taken as no header found; the feed loop below then feeds the same bytes again from
        // the start.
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
    MelioraFeedLoop loop(stream, 1 << 16);
    const auto on_step = [&](const MelioraFeedStep& step) {
        // Frames are counted only on steps that start a new frame; the channel count is updated
        // only when positive, so a later step that reports zero channels cannot undo an earlier
        // count.
        if (step.new_frame()) {
            ++result.frames_decoded;
            result.rate = step.info->sampling_rate;
            if (step.info->channels > 0) result.channels = step.info->channels;
        }
        // Reads the output four bytes at a time as a float and drops a trailing group of fewer
        // than four bytes; the 32768 factor puts 0.5 at 16384.
        for (size_t i = 0; i + 3 < step.pcm.size(); i += 4) {
            float v;
            std::memcpy(&v, &step.pcm[i], 4);
            result.samples.push_back(v * 32768.0f);
        }
        return true;
    };
    loop.feed(data.data(), data.size(), on_step);
    // Draining after the last feed collects output the stream still holds once no input is left.
    loop.drain(4096, on_step);
    stream->finish(stream, 0);
    stream->release(stream);
    // Success means only that some step reported a positive channel count, not that samples were
    // produced.
    result.ok = result.channels > 0;
    if (!result.ok) result.error = "nothing decoded";
    return result;
}
