// Drives the HE-AAC element decoder with arbitrary SBR payloads, frame after frame.
//
// Input: byte 0 bit 0 chooses a single channel (0) or a pair (1), bit 1 the CRC extension type,
// bits 2-3 the core rate; then frames, each a length byte and that many payload bytes (at most 127).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sbr/CAACPlusDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kRates[4] = {11025, 16000, 22050, 24000};
  const int channels = 1 + (data[0] & 1);
  const int extension = (data[0] & 2) ? 14 : 13;
  CAACPlusDecoder decoder(kRates[(data[0] >> 2) & 3], channels);
  static const std::vector<float> core = [] {
    std::vector<float> v(1024);
    for (int i = 0; i < 1024; ++i) v[i] = static_cast<float>(6000.0 * std::sin(0.05 * i) + 300.0 * std::sin(1.3 * i));
    return v;
  }();
  const float* in[2] = {core.data(), core.data()};
  size_t pos = 1;
  for (int frame = 0; frame < 64 && pos < size; ++frame) {
    const size_t len = std::min<size_t>(data[pos] & 127, size - pos - 1);
    SbrPayloadView view;
    view.element_type = channels == 1 ? 0 : 1;
    view.extension_type = extension;
    view.count = static_cast<int>(len);
    view.bytes = data + pos + 1;
    pos += 1 + len;
    decoder.begin_frame();
    decoder.decode_element(0, view, in, channels);
    for (int c = 0; c < decoder.output_channels(); ++c)
      for (int i = 0; i < decoder.output_length(); ++i)
        if (!std::isfinite(decoder.output_channel(c)[i])) std::abort();
  }
  return 0;
}
