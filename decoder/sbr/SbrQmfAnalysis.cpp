#include "sbr/SbrQmfAnalysis.h"

#include <cmath>
#include <cstring>

#include "tables/sbr_tables.h"

namespace {

// X[k] = 2 * sum_n u[n] * exp(i*pi/64 * (k + 0.5) * (2n - 0.5))
//      = 2 * exp(-i*3*pi*(2k + 1)/256) * (C[k] + i*S[k])
// with C the 32-point DCT-IV of u[m] - u[63 - m] and S the 32-point DST-IV of u[m] + u[63 - m]
// (the sine transform as the cosine one of the reversed input with alternating signs); the
// DCT-IV comes scaled by 1/32.
struct AnalysisRotation {
  float re[32], im[32];
  AnalysisRotation() {
    for (int k = 0; k < 32; ++k) {
      const double a = -3.0 * M_PI * (2 * k + 1) / 256.0;
      re[k] = static_cast<float>(64.0 * std::cos(a));
      im[k] = static_cast<float>(64.0 * std::sin(a));
    }
  }
};

const AnalysisRotation& Rotation() {
  static const AnalysisRotation rotation;
  return rotation;
}

}  // namespace

SbrQmfAnalysis::SbrQmfAnalysis() { reset(); }

void SbrQmfAnalysis::reset() {
  std::memset(buffer_, 0, sizeof buffer_);
  position_ = kBuffer - 320;
}

void SbrQmfAnalysis::process(const float* in, std::complex<float>* out) {
  if (position_ < 32) {
    std::memmove(buffer_ + kBuffer - 288, buffer_ + position_, 288 * sizeof(float));
    position_ = kBuffer - 320;
  } else {
    position_ -= 32;
  }
  float* x = buffer_ + position_;
  for (int j = 0; j < 32; ++j) x[31 - j] = in[j];
  float u[64];
  for (int n = 0; n < 64; ++n) {
    float sum = 0.0f;
    for (int j = 0; j < 5; ++j) sum += x[n + 64 * j] * kSbrQmfWindow[2 * (n + 64 * j)];
    u[n] = sum;
  }
  float difference[32], sum_reversed[32], c[32], s[32];
  for (int m = 0; m < 32; ++m) {
    difference[m] = u[m] - u[63 - m];
    sum_reversed[31 - m] = u[m] + u[63 - m];
  }
  dct_.dct4(difference, c);
  dct_.dct4(sum_reversed, s);
  const AnalysisRotation& r = Rotation();
  for (int k = 0; k < 32; ++k) {
    const float sk = (k & 1) ? -s[k] : s[k];
    out[k] = {r.re[k] * c[k] - r.im[k] * sk, r.re[k] * sk + r.im[k] * c[k]};
  }
}
