#include "dsp/CImdct.h"

#include <cmath>
#include <numbers>

#include "dsp/SimdClones.h"

namespace meliora {

namespace {

// One radix-2 stage's butterflies over a block: b is rotated by the roots and folded into a.
template <int Span>
[[gnu::always_inline]] inline void butterflies(float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                        const float* __restrict wr, const float* __restrict wi, int span) {
  const int count = Span ? Span : span;
  for (int j = 0; j < count; ++j) {
    const float tr = br[j] * wr[j] - bi[j] * wi[j];
    const float ti = br[j] * wi[j] + bi[j] * wr[j];
    br[j] = ar[j] - tr;
    bi[j] = ai[j] - ti;
    ar[j] += tr;
    ai[j] += ti;
  }
}

// Every block of one stage; small spans get a fixed trip count so they vectorise without checks.
template <int Span>
[[gnu::always_inline]] inline void stage(float* re, float* im, const float* wr, const float* wi, int n, int span) {
  for (int start = 0; start < n; start += 2 * span)
    butterflies<Span>(re + start, im + start, re + start + span, im + start + span, wr, wi, span);
}

}  // namespace

// The N/2-point DCT-IV runs as an N/4-point complex FFT of the coefficients folded into pairs
// (even ones as real parts, odd ones from the top as imaginary parts), rotated before and after.
CImdct::CImdct(int length) : length_(length), points_(length / 4) {
  const int half = length / 2;
  const double scale = std::sqrt(2.0 / length);  // 2/N, applied half before and half after the FFT
  pre_re_.resize(points_);
  pre_im_.resize(points_);
  post_re_.resize(points_);
  post_im_.resize(points_);
  for (int p = 0; p < points_; ++p) {
    const double a = -std::numbers::pi * (4 * p + 1) / (4.0 * half);
    const double b = -std::numbers::pi * p / half;
    pre_re_[p] = static_cast<float>(scale * std::cos(a));
    pre_im_[p] = static_cast<float>(scale * std::sin(a));
    post_re_[p] = static_cast<float>(scale * std::cos(b));
    post_im_[p] = static_cast<float>(scale * std::sin(b));
  }
  for (int span = 4; span < points_; span *= 2)
    for (int j = 0; j < span; ++j) {
      const double a = -std::numbers::pi * j / span;
      roots_re_.push_back(static_cast<float>(std::cos(a)));
      roots_im_.push_back(static_cast<float>(std::sin(a)));
    }
  int bits = 0;
  while ((1 << bits) < points_) ++bits;
  bit_reverse_.resize(points_);
  for (int i = 0; i < points_; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    bit_reverse_[i] = r;
  }
  // The rotation before the FFT is applied in bit-reversed order.
  std::vector<float> re(points_), im(points_);
  for (int d = 0; d < points_; ++d) {
    re[d] = pre_re_[bit_reverse_[d]];
    im[d] = pre_im_[bit_reverse_[d]];
  }
  pre_re_.swap(re);
  pre_im_.swap(im);
  even_.resize(points_);
  odd_.resize(points_);
  re_.resize(points_);
  im_.resize(points_);
  dct_.resize(half);
}

// In place on bit-reversed input: one radix-4 pass for the first two stages (no multiplications),
// then radix-2 stages whose inner loops run over contiguous roots so they vectorise.
MELIORA_SIMD_CLONES void CImdct::fft() {
  float* __restrict re = re_.data();
  float* __restrict im = im_.data();
  const int n = points_;
  for (int i = 0; i < n; i += 4) {
    const float r0 = re[i] + re[i + 1], i0 = im[i] + im[i + 1];
    const float r1 = re[i] - re[i + 1], i1 = im[i] - im[i + 1];
    const float r2 = re[i + 2] + re[i + 3], i2 = im[i + 2] + im[i + 3];
    const float r3 = re[i + 2] - re[i + 3], i3 = im[i + 2] - im[i + 3];
    re[i] = r0 + r2;
    im[i] = i0 + i2;
    re[i + 2] = r0 - r2;
    im[i + 2] = i0 - i2;
    // (r3 + i i3) * -i = i3 - i r3
    re[i + 1] = r1 + i3;
    im[i + 1] = i1 - r3;
    re[i + 3] = r1 - i3;
    im[i + 3] = i1 + r3;
  }
  const float* wr = roots_re_.data();
  const float* wi = roots_im_.data();
  for (int span = 4; span < n; span *= 2) {
    if (span == 4)
      stage<4>(re, im, wr, wi, n, span);
    else if (span == 8)
      stage<8>(re, im, wr, wi, n, span);
    else
      stage<0>(re, im, wr, wi, n, span);
    wr += span;
    wi += span;
  }
}

MELIORA_SIMD_CLONES void CImdct::dct4(const float* in, float* out) {
  const int half = length_ / 2;
  const int n = points_;
  float* __restrict re = re_.data();
  float* __restrict im = im_.data();
  float* __restrict even = even_.data();
  float* __restrict odd = odd_.data();
  // Gather the folded pairs in bit-reversed order, then rotate them in one vectorisable pass.
  const int* perm = bit_reverse_.data();
  for (int d = 0; d < n; ++d) {
    even[d] = in[2 * perm[d]];
    odd[d] = in[half - 1 - 2 * perm[d]];
  }
  const float* __restrict pr = pre_re_.data();
  const float* __restrict pi = pre_im_.data();
  for (int d = 0; d < n; ++d) {
    re[d] = even[d] * pr[d] - odd[d] * pi[d];
    im[d] = even[d] * pi[d] + odd[d] * pr[d];
  }
  fft();
  const float* __restrict qr = post_re_.data();
  const float* __restrict qi = post_im_.data();
  for (int q = 0; q < n; ++q) {
    even[q] = re[q] * qr[q] - im[q] * qi[q];
    odd[q] = -(re[q] * qi[q] + im[q] * qr[q]);
  }
  for (int q = 0; q < n; ++q) {
    out[2 * q] = even[q];
    out[half - 1 - 2 * q] = odd[q];
  }
}

void CImdct::transform(const float* in, float* out) {
  const int half = length_ / 2;
  float* c = dct_.data();
  dct4(in, c);
  // The IMDCT output is the DCT-IV extended past its ends: even about -1/2, odd about N/2 - 1/2.
  for (int n = 0; n < half / 2; ++n) out[n] = c[n + half / 2];
  for (int n = half / 2; n < 3 * half / 2; ++n) out[n] = -c[3 * half / 2 - 1 - n];
  for (int n = 3 * half / 2; n < 2 * half; ++n) out[n] = -c[n - 3 * half / 2];
}

}  // namespace meliora
