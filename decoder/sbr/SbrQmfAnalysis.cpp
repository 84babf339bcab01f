#include "sbr/SbrQmfAnalysis.h"

#include <cmath>
#include <cstring>

#include "tables/sbr_tables.h"

namespace {

// X[k] = 2 * sum_n u[n] * exp(i*pi/64 * (k + 0.5) * (2n - 0.5))
//      = 2 * exp(-i*pi*(k + 0.5)/128) * FFT64(u[n] * exp(i*pi*n/64))[k]
struct AnalysisTransform {
  SbrFft fft{64};
  float pre_re[64], pre_im[64];
  float post_re[32], post_im[32];
  AnalysisTransform() {
    for (int n = 0; n < 64; ++n) {
      pre_re[n] = static_cast<float>(std::cos(M_PI * n / 64.0));
      pre_im[n] = static_cast<float>(std::sin(M_PI * n / 64.0));
    }
    for (int k = 0; k < 32; ++k) {
      post_re[k] = static_cast<float>(2.0 * std::cos(-M_PI * (k + 0.5) / 128.0));
      post_im[k] = static_cast<float>(2.0 * std::sin(-M_PI * (k + 0.5) / 128.0));
    }
  }
};

const AnalysisTransform& Transform() {
  static const AnalysisTransform transform;
  return transform;
}

}  // namespace

SbrQmfAnalysis::SbrQmfAnalysis() { reset(); }

void SbrQmfAnalysis::reset() { std::memset(x_, 0, sizeof x_); }

void SbrQmfAnalysis::process(const float* in, std::complex<float>* out) {
  std::memmove(x_ + 32, x_, (320 - 32) * sizeof(float));
  for (int j = 0; j < 32; ++j) x_[31 - j] = in[j];
  const AnalysisTransform& t = Transform();
  float re[64], im[64];
  for (int n = 0; n < 64; ++n) {
    float sum = 0.0f;
    for (int j = 0; j < 5; ++j) sum += x_[n + 64 * j] * kSbrQmfWindow[2 * (n + 64 * j)];
    re[n] = sum * t.pre_re[n];
    im[n] = sum * t.pre_im[n];
  }
  t.fft.transform(re, im);
  for (int k = 0; k < 32; ++k)
    out[k] = {t.post_re[k] * re[k] - t.post_im[k] * im[k], t.post_re[k] * im[k] + t.post_im[k] * re[k]};
}
