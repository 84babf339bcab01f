#include "sbr/SbrQmfAnalysis.h"

#include <cmath>
#include <cstring>

#include "dsp/SimdClones.h"
#include "tables/sbr_tables.h"

using meliora::simd::f8;

namespace {

// X[k] = 2 * sum_n u[n] * exp(i*pi/64 * (k + 0.5) * (2n - 0.5))
//      = 2 * exp(-i*3*pi*(2k + 1)/256) * (C[k] + i*S[k])
// with C the 32-point DCT-IV of u[m] - u[63 - m] and S the 32-point DST-IV of u[m] + u[63 - m]
// (the sine transform as the cosine one of the reversed input with alternating signs); the
// DCT-IV comes scaled by 1/32. The window is the bank's 640 taps at every other tap.
struct AnalysisTables {
  float re[32], im[32];
  float window[320];
  AnalysisTables() {
    for (int k = 0; k < 32; ++k) {
      const double a = -3.0 * M_PI * (2 * k + 1) / 256.0;
      re[k] = static_cast<float>(64.0 * std::cos(a));
      im[k] = static_cast<float>(64.0 * std::sin(a));
    }
    for (int n = 0; n < 320; ++n) window[n] = kSbrQmfWindow[2 * n];
  }
};

const AnalysisTables& Tables() {
  static const AnalysisTables tables;
  return tables;
}

}  // namespace

SbrQmfAnalysis::SbrQmfAnalysis() { reset(); }

void SbrQmfAnalysis::reset() {
  std::memset(buffer_, 0, sizeof buffer_);
  position_ = kBuffer - 288;
}

void SbrQmfAnalysis::process(const float* in, std::complex<float> (*out)[32]) {
  // The last 288 samples are the next frame's history.
  std::memmove(buffer_ + kBuffer - 288, buffer_ + position_ - 32 * kSlots, 288 * sizeof(float));
  position_ = kBuffer - 288;
  for (int i = 0; i < 32 * kSlots; ++i) buffer_[position_ - 1 - i] = in[i];
  for (int first = 0; first < kSlots; first += 8) process_group(first, out + first);
}

MELIORA_SIMD_CLONES void SbrQmfAnalysis::process_group(int first, std::complex<float> (*out)[32]) {
  const AnalysisTables& t = Tables();
  for (int s = 0; s < 8; ++s) {
    const float* x = window_start(first + s);
    float u[64];
    for (int n = 0; n < 64; ++n) {
      float sum = 0.0f;
      for (int j = 0; j < 5; ++j) sum += x[n + 64 * j] * t.window[n + 64 * j];
      u[n] = sum;
    }
    // Slot s goes to lane s.
    float* difference = reinterpret_cast<float*>(difference_) + s;
    float* sum_reversed = reinterpret_cast<float*>(sum_) + s;
    for (int m = 0; m < 32; ++m) {
      difference[8 * m] = u[m] - u[63 - m];
      sum_reversed[8 * (31 - m)] = u[m] + u[63 - m];
    }
  }
  dct_.transform(difference_, difference_);
  dct_.transform(sum_, sum_);
  for (int block = 0; block < 4; ++block) {
    f8 re[8], im[8];
    for (int i = 0; i < 8; ++i) {
      const int k = 8 * block + i;
      const f8 c = difference_[k];
      const f8 sk = (k & 1) ? -sum_[k] : sum_[k];
      re[i] = t.re[k] * c - t.im[k] * sk;
      im[i] = t.re[k] * sk + t.im[k] * c;
    }
    meliora::simd::transpose(re);
    meliora::simd::transpose(im);
    for (int s = 0; s < 8; ++s) {
      float* row = reinterpret_cast<float*>(out[s] + 8 * block);
      meliora::simd::store(row, MELIORA_SHUFFLE(re[s], im[s], 0, 8, 1, 9, 2, 10, 3, 11));
      meliora::simd::store(row + 8, MELIORA_SHUFFLE(re[s], im[s], 4, 12, 5, 13, 6, 14, 7, 15));
    }
  }
}
