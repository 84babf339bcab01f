#include "dsp/CImdct.h"

#include <cmath>
#include <numbers>

#include "dsp/FftButterflies.h"
#include "dsp/SimdClones.h"

namespace meliora {

using simd::f8;

namespace {

// Eight 8-point DFTs at once, one per lane, in place and in natural order (decimation in
// frequency: a 2-point stage, then two 4-point DFTs).
[[gnu::always_inline]] inline void dft8(f8 (&xr)[8], f8 (&xi)[8]) {
  constexpr float h = static_cast<float>(std::numbers::sqrt2 / 2);
  f8 ar[4], ai[4], br[4], bi[4];
  for (int k = 0; k < 4; ++k) {
    ar[k] = xr[k] + xr[k + 4];
    ai[k] = xi[k] + xi[k + 4];
    br[k] = xr[k] - xr[k + 4];
    bi[k] = xi[k] - xi[k + 4];
  }
  // b[k] *= e^(-2 pi i k / 8)
  f8 r = br[1], s = bi[1];
  br[1] = (r + s) * h;
  bi[1] = (s - r) * h;
  r = br[2];
  br[2] = bi[2];
  bi[2] = -r;
  r = br[3];
  s = bi[3];
  br[3] = (s - r) * h;
  bi[3] = -(r + s) * h;
  // The two 4-point DFTs give the even and the odd outputs.
  f8 even_r[4], even_i[4], odd_r[4], odd_i[4];
  dft4(ar, ai, even_r, even_i);
  dft4(br, bi, odd_r, odd_i);
  for (int k = 0; k < 4; ++k) {
    xr[2 * k] = even_r[k];
    xi[2 * k] = even_i[k];
    xr[2 * k + 1] = odd_r[k];
    xi[2 * k + 1] = odd_i[k];
  }
}

}  // namespace

// The N/2-point DCT-IV runs as an N/4-point complex FFT of the coefficients folded into pairs
// (even ones as real parts, odd ones from the top as imaginary parts), rotated before and after.
CImdct::CImdct(int length)
    : length_(length), points_(length / 4), columns_(length / 32), rows_(length / 32), rotation_(length / 2),
      folded_re_(length / 4), folded_im_(length / 4), lane_re_(new f8[length / 32]), lane_im_(new f8[length / 32]) {
  // x[columns * row + column] contributes to X[k1 + 8 k2] with e^(-2 pi i column k1 / points)
  // beyond the two DFTs.
  for (int k1 = 0; k1 < 8; ++k1)
    for (int column = 0; column < columns_; ++column) {
      const double a = -2.0 * std::numbers::pi * column * k1 / points_;
      twiddle_re_.push_back(static_cast<float>(std::cos(a)));
      twiddle_im_.push_back(static_cast<float>(std::sin(a)));
    }
}

MELIORA_SIMD_CLONES void CImdct::dct4(const float* in, float* out) {
  const int half = length_ / 2;
  const int n = points_;
  float* __restrict zr = folded_re_.data();
  float* __restrict zi = folded_im_.data();
  for (int p = 0; p < n; p += 8) {
    f8 a, b, c, d, pr, pi;
    simd::load(a, in + 2 * p);
    simd::load(b, in + 2 * p + 8);
    simd::load(c, in + half - 16 - 2 * p);
    simd::load(d, in + half - 8 - 2 * p);
    const f8 even = MELIORA_SHUFFLE(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    const f8 odd = MELIORA_SHUFFLE(c, d, 15, 13, 11, 9, 7, 5, 3, 1);  // in[half - 1 - 2p - 2j]
    simd::load(pr, rotation_.pre_re.data() + p);
    simd::load(pi, rotation_.pre_im.data() + p);
    simd::store(zr + p, even * pr - odd * pi);
    simd::store(zi + p, even * pi + odd * pr);
  }

  f8* lr = lane_re_.get();
  f8* li = lane_im_.get();
  for (int chunk = 0; chunk < columns_; chunk += 8) {
    f8 xr[8], xi[8];
    for (int row = 0; row < 8; ++row) {
      simd::load(xr[row], zr + columns_ * row + chunk);
      simd::load(xi[row], zi + columns_ * row + chunk);
    }
    dft8(xr, xi);
    for (int k1 = 1; k1 < 8; ++k1) {
      f8 wr, wi;
      simd::load(wr, twiddle_re_.data() + columns_ * k1 + chunk);
      simd::load(wi, twiddle_im_.data() + columns_ * k1 + chunk);
      const f8 r = xr[k1];
      xr[k1] = r * wr - xi[k1] * wi;
      xi[k1] = r * wi + xi[k1] * wr;
    }
    simd::transpose(xr);
    simd::transpose(xi);
    for (int j = 0; j < 8; ++j) {
      const int at = rows_.input_position(chunk + j);
      lr[at] = xr[j];
      li[at] = xi[j];
    }
  }
  rows_.fft(lr, li);

  // Lane k1 of vector k2 holds X[k1 + 8 k2]: read as floats, X is in natural order.
  float* xr = reinterpret_cast<float*>(lr);
  float* xi = reinterpret_cast<float*>(li);
  for (int q = 0; q < n; q += 8) {
    f8 r, i, qr, qi;
    simd::load(r, xr + q);
    simd::load(i, xi + q);
    simd::load(qr, rotation_.post_re.data() + q);
    simd::load(qi, rotation_.post_im.data() + q);
    simd::store(xr + q, r * qr - i * qi);
    simd::store(xi + q, -(r * qi + i * qr));
  }
  // out[2q] is the real part of y[q], out[half - 1 - 2q] minus its imaginary part (kept negated
  // above): output 2q + 1 is minus the imaginary part of y[n - 1 - q].
  for (int q = 0; q < n; q += 8) {
    f8 even, odd;
    simd::load(even, xr + q);
    simd::load(odd, xi + n - 8 - q);
    simd::reverse(odd);
    simd::store(out + 2 * q, MELIORA_SHUFFLE(even, odd, 0, 8, 1, 9, 2, 10, 3, 11));
    simd::store(out + 2 * q + 8, MELIORA_SHUFFLE(even, odd, 4, 12, 5, 13, 6, 14, 7, 15));
  }
}

void CImdct::unfold(const float* c, int half, float* out) {
  for (int n = 0; n < half / 2; ++n) out[n] = c[n + half / 2];
  for (int n = half / 2; n < 3 * half / 2; ++n) out[n] = -c[3 * half / 2 - 1 - n];
  for (int n = 3 * half / 2; n < 2 * half; ++n) out[n] = -c[n - 3 * half / 2];
}

}  // namespace meliora
