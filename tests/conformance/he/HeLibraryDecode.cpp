#include "HeLibraryDecode.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "DynamicLibrary.h"
#include "meliora.h"

HeDecode DecodeHeWithLibrary(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (data.empty()) {
    HeDecode out;
    out.error = "cannot read " + path;
    return out;
  }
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
  std::vector<uint8_t> pcm(1 << 17);
  size_t position = 0;
  // each call takes input or delivers output; a few idle calls in a row mean the end
  for (int idle = 0, calls = 0; idle < 8 && calls < 1000000; ++calls) {
    OutputBufferRecord record{};
    record.buffer = pcm.data();
    record.size = static_cast<int32_t>(pcm.size());
    stream->control(stream, 0, CTRL_SET_OUTPUT, &record, sizeof record);
    const bool input_left = position < data.size();
    const uint32_t taken = stream->feed_bytes(stream, input_left ? data.data() + position : nullptr,
                                              static_cast<uint32_t>(data.size() - position));
    position += taken;
    const int32_t status = stream->control(stream, 0, CTRL_GET_STATUS, nullptr, 0);
    if (status & STATUS_FRAME_DECODED) {
      FrameInfoRecord* info = nullptr;
      stream->control(stream, 0, CTRL_GET_FORMAT, &info, sizeof(FrameInfoRecord));
      if (info != nullptr && info->channels > 0) {
        out.rate = info->sampling_rate;
        out.channels = info->channels;
      }
    }
    for (int32_t i = 0; i + 2 < record.size; i += 3) {
      int32_t v = pcm[i] | (pcm[i + 1] << 8) | (pcm[i + 2] << 16);
      if (v & 0x800000) v -= 0x1000000;
      out.samples.push_back(static_cast<float>(v) / 256.0f);
    }
    if (taken == 0 && record.size == 0) ++idle;
    if (!input_left && record.size == 0) break;
  }
  stream->finish(stream, 0);
  stream->release(stream);
  if (out.channels == 0) out.error = "nothing decoded";
  return out;
}
