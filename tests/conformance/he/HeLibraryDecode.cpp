/*
 * Decodes a file or a byte buffer through the shared decoder library with HE-AAC on and 24-bit
 * output, then converts each 24-bit sample to a float on the 16-bit scale. DecodeHeWithLibrary
 * only reads the file and hands its bytes to DecodeHeBytes, which does all the decoding. As in the
 * other library decoder, the library handle is a function-local static that is loaded once, and
 * the stream is released on every path after it is opened.
 */
#include "HeLibraryDecode.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "DynamicLibrary.h"
#include "MelioraFeedLoop.h"
#include "meliora.h"

HeDecode DecodeHeWithLibrary(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (data.empty()) {
    HeDecode out;
    out.error = "cannot read " + path;
    return out;
  }
  // An empty file is reported here, so DecodeHeBytes is only reached with some data.
  return DecodeHeBytes(data);
}

HeDecode DecodeHeBytes(const std::vector<uint8_t>& data) {
  HeDecode out;
  static DynamicLibrary library;
  if (!library.IsLoaded() && !library.Load(std::string(FRAMESCOPE_BIN_DIR) + "/libcv_meliora.so")) {
    out.error = "cannot load the decoder: " + library.LastError();
    return out;
  }
  const auto open = library.Function<AACin_Audio_stream* (*)(lookup_callback, void*, void*)>("open_AACin_Audio_stream_ex");
  AACin_Audio_stream* stream = open ? open(nullptr, nullptr, nullptr) : nullptr;
  if (stream == nullptr) {
    out.error = "cannot open a stream";
    return out;
  }
  // Header detection is always used here, and the result of this first feed is not checked; the
  // feed loop below feeds the same bytes again.
  stream->control(stream, 0, CTRL_DETECT_HEADER, nullptr, 0);
  stream->feed_bytes(stream, data.data(), static_cast<uint32_t>(data.size()));
  DecoderSettings settings;
  std::memset(&settings, 0xFF, sizeof settings);
  settings.output_format = 4;  // 24-bit little-endian
  settings.he_aac_enable = 1;
  settings.start_skip = 0;
  if (stream->control(stream, 0, CTRL_INIT_DECODER, &settings, sizeof settings) != 0) {
    stream->release(stream);
    out.error = "initialisation refused";
    return out;
  }
  MelioraFeedLoop loop(stream, 1 << 17);
  const auto on_step = [&](const MelioraFeedStep& step) {
    // Rate and channels follow the latest decoded step that reports a positive channel count.
    if (step.decoded() && step.info != nullptr && step.info->channels > 0) {
      out.rate = step.info->sampling_rate;
      out.channels = step.info->channels;
    }
    // Three bytes per sample, low byte first; bit 23 sets the sign, so 0xFFFFFF becomes -1.
    // Dividing by 256 turns the 24-bit range into the 16-bit one, so 0x7FFFFF gives about
    // 32767.996.
    for (size_t i = 0; i + 2 < step.pcm.size(); i += 3) {
      int32_t v = step.pcm[i] | (step.pcm[i + 1] << 8) | (step.pcm[i + 2] << 16);
      if (v & 0x800000) v -= 0x1000000;
      out.samples.push_back(static_cast<float>(v) / 256.0f);
    }
    return true;
  };
  loop.feed(data.data(), data.size(), on_step);
  loop.drain(1 << 16, on_step);
  stream->finish(stream, 0);
  stream->release(stream);
  // There is no ok flag: an empty error string means success, and it is set only when no step
  // reported channels.
  if (out.channels == 0) out.error = "nothing decoded";
  return out;
}
