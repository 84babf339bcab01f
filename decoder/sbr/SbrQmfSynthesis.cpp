/*
 * Turns each frame's 32 slots of 64 complex subband samples into 32 blocks of 64 output samples.
 * process keeps the previous frame's newest nine 128-sample blocks as history, then runs
 * transform_group over four groups of eight slots, each slot's transform filling its own block
 * below position_. Only after all transforms does it window each slot, because a slot's window
 * reads its own block and the nine older blocks above it.
 */
#include "sbr/SbrQmfSynthesis.h"

#include <algorithm>
#include <cstring>

#include "dsp/SimdClones.h"
#include "tables/sbr_tables.h"

using meliora::simd::f8;

SbrQmfSynthesis::SbrQmfSynthesis() { reset(); }

void SbrQmfSynthesis::reset() {
  std::memset(buffer_, 0, sizeof buffer_);
  position_ = kBuffer - 1152;
}

void SbrQmfSynthesis::process(const std::complex<float> (*in)[64], int bands, float* out) {
  // The last nine blocks are the next frame's history.
  std::memmove(buffer_ + kBuffer - 1152, buffer_ + position_ - 128 * kSlots, 1152 * sizeof(float));
  position_ = kBuffer - 1152;
  bands = std::clamp(bands, 0, 64);
  for (int first = 0; first < kSlots; first += 8) transform_group(in, bands, first);
  for (int l = 0; l < kSlots; ++l) window(l, out + 64 * l);
}

// v[n] = Re(sum_k X[k] / 64 * exp(i*pi/128 * (k + 0.5) * (2n - 255))), n < 128. With
// a = DCT-IV(Re X) and b = DST-IV(Im X) of 64 points (the sine transform as the cosine one of
// the reversed input with alternating signs): v[n] = b[n] - a[n] and v[127 - n] = a[n] + b[n].
MELIORA_SIMD_CLONES void SbrQmfSynthesis::transform_group(const std::complex<float> (*in)[64], int bands,
                                                           int first) {
  for (int block = 0; block < 8; ++block) {
    f8 re[8], im[8];
    for (int s = 0; s < 8; ++s) {
      const float* row = reinterpret_cast<const float*>(in[first + s] + 8 * block);
      f8 a, b;
      meliora::simd::load(a, row);
      meliora::simd::load(b, row + 8);
      re[s] = MELIORA_SHUFFLE(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
      im[s] = MELIORA_SHUFFLE(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    meliora::simd::transpose(re);
    meliora::simd::transpose(im);
    for (int i = 0; i < 8; ++i) {
      const int k = 8 * block + i;
      const bool live = k < bands;
      // Bands from `bands` up feed zeros into both transforms: with bands = 40, k = 40 to 63 are
      // zeroed. The imaginary parts go in reversed, at 63 - k.
      re_[k] = live ? re[i] : f8{};
      im_[63 - k] = live ? im[i] : f8{};
    }
  }
  dct_.transform(re_, re_);
  dct_.transform(im_, im_);
  for (int block = 0; block < 8; ++block) {
    f8 low[8], high[8];
    for (int i = 0; i < 8; ++i) {
      const int n = 8 * block + i;
      // The alternating sign turns the DCT-IV of the reversed imaginary parts into their DST-IV,
      // b[n].
      const f8 bn = (n & 1) ? -im_[n] : im_[n];
      low[i] = bn - re_[n];
      high[i] = re_[n] + bn;
    }
    meliora::simd::transpose(low);
    meliora::simd::transpose(high);
    for (int s = 0; s < 8; ++s) {
      float* v = state(first + s);
      meliora::simd::store(v + 8 * block, low[s]);
      meliora::simd::reverse(high[s]);
      meliora::simd::store(v + 120 - 8 * block, high[s]);
    }
  }
}

MELIORA_SIMD_CLONES void SbrQmfSynthesis::window(int slot, float* out) const {
  // The window spans ten blocks, v[0] to v[1279]; for slot 0, at the top, it ends at the buffer's
  // last element.
  const float* v = buffer_ + position_ - 128 * (slot + 1);
  for (int n = 0; n < 64; ++n) {
    float sum = 0.0f;
    for (int j = 0; j < 5; ++j) {
      sum += v[256 * j + n] * kSbrQmfWindow[128 * j + n];
      sum += v[256 * j + 192 + n] * kSbrQmfWindow[128 * j + 64 + n];
    }
    out[n] = sum;
  }
}
