#include "dsp/InverseQuantizer.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace meliora {

namespace {

constexpr int table_size = 8192;

struct Tables {
  std::array<float, table_size> pow43;
  std::array<float, 256> gain;
  Tables() {
    for (int i = 0; i < table_size; ++i) pow43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
    for (int sf = 0; sf < 256; ++sf) gain[sf] = static_cast<float>(std::exp2((sf - scalefactor_offset) / 4.0));
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

float inverse_quantize_value(int q) {
  const int magnitude = std::abs(q);
  // Pulses may lift an escaped 8191 a little above the table.
  const float v = magnitude < table_size ? tables().pow43[magnitude]
                                          : static_cast<float>(std::pow(static_cast<double>(magnitude), 4.0 / 3.0));
  return q < 0 ? -v : v;
}

float scalefactor_gain(int scalefactor) { return tables().gain[static_cast<unsigned>(scalefactor) & 255u]; }

void inverse_quantize(const int32_t* q, float* __restrict out, int count, int scalefactor) {
  const Tables& t = tables();
  const float g = t.gain[static_cast<unsigned>(scalefactor) & 255u];
  // Restrict: stores to out cannot change the table, so its loads need not wait for them.
  const float* __restrict pow43 = t.pow43.data();
  for (int i = 0; i < count; ++i) {
    const int32_t v = q[i];
    const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
    const float p = magnitude < table_size ? pow43[magnitude] : inverse_quantize_value(static_cast<int>(magnitude));
    out[i] = (v < 0 ? -p : p) * g;
  }
}

}  // namespace meliora
