#include "sbr/SbrQmfSynthesis.h"

#include <cstring>

#include "tables/sbr_tables.h"

SbrQmfSynthesis::SbrQmfSynthesis() { reset(); }

void SbrQmfSynthesis::reset() {
  std::memset(buffer_, 0, sizeof buffer_);
  position_ = kBuffer - 1280;
}

void SbrQmfSynthesis::process(const std::complex<float>* in, int bands, float* out) {
  if (position_ < 128) {
    std::memmove(buffer_ + kBuffer - 1152, buffer_ + position_, 1152 * sizeof(float));
    position_ = kBuffer - 1280;
  } else {
    position_ -= 128;
  }
  float* v = buffer_ + position_;
  // v[n] = Re(sum_k X[k] / 64 * exp(i*pi/128 * (k + 0.5) * (2n - 255))), n < 128. With
  // a = DCT-IV(Re X) and b = DST-IV(Im X) of 64 points (the sine transform as the cosine one of
  // the reversed input with alternating signs): v[n] = b[n] - a[n] and v[127 - n] = a[n] + b[n].
  float re[64] = {}, im_reversed[64] = {}, a[64], b[64];
  for (int k = 0; k < bands && k < 64; ++k) {
    re[k] = in[k].real();
    im_reversed[63 - k] = in[k].imag();
  }
  dct_.dct4(re, a);
  dct_.dct4(im_reversed, b);
  for (int n = 0; n < 64; ++n) {
    const float bn = (n & 1) ? -b[n] : b[n];
    v[n] = bn - a[n];
    v[127 - n] = a[n] + bn;
  }
  for (int n = 0; n < 64; ++n) {
    float sum = 0.0f;
    for (int j = 0; j < 5; ++j) {
      sum += v[256 * j + n] * kSbrQmfWindow[128 * j + n];
      sum += v[256 * j + 192 + n] * kSbrQmfWindow[128 * j + 64 + n];
    }
    out[n] = sum;
  }
}
