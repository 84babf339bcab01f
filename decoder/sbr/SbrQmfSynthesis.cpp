#include "sbr/SbrQmfSynthesis.h"

#include <cmath>
#include <cstring>

#include "tables/sbr_tables.h"

namespace {

// (1/64) * exp(i*pi/128 * (k + 0.5) * (2n - 255)), by band for contiguous inner loops
struct SynthesisKernel {
  float re[64][128];
  float im[64][128];
  SynthesisKernel() {
    for (int k = 0; k < 64; ++k)
      for (int n = 0; n < 128; ++n) {
        double phase = M_PI / 128.0 * (k + 0.5) * (2.0 * n - 255.0);
        re[k][n] = static_cast<float>(std::cos(phase) / 64.0);
        im[k][n] = static_cast<float>(std::sin(phase) / 64.0);
      }
  }
};

const SynthesisKernel& Kernel() {
  static const SynthesisKernel kernel;
  return kernel;
}

}  // namespace

SbrQmfSynthesis::SbrQmfSynthesis() { reset(); }

void SbrQmfSynthesis::reset() { std::memset(v_, 0, sizeof v_); }

void SbrQmfSynthesis::process(const std::complex<float>* in, int bands, float* out) {
  std::memmove(v_ + 128, v_, (1280 - 128) * sizeof(float));
  const SynthesisKernel& kern = Kernel();
  float v[128] = {};
  for (int k = 0; k < bands; ++k) {
    const float xr = in[k].real(), xi = in[k].imag();
    const float* cr = kern.re[k];
    const float* ci = kern.im[k];
    for (int n = 0; n < 128; ++n) v[n] += xr * cr[n] - xi * ci[n];
  }
  std::memcpy(v_, v, sizeof v);
  for (int n = 0; n < 64; ++n) {
    float sum = 0.0f;
    for (int j = 0; j < 5; ++j) {
      sum += v_[256 * j + n] * kSbrQmfWindow[128 * j + n];
      sum += v_[256 * j + 192 + n] * kSbrQmfWindow[128 * j + 64 + n];
    }
    out[n] = sum;
  }
}
