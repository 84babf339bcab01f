#include "dsp/LaneFft.h"

#include <cmath>
#include <numbers>

#include "dsp/FftButterflies.h"
#include "dsp/SimdClones.h"

namespace meliora {

using simd::f8;

LaneFft::LaneFft(int points) : points_(points) {
  int bits = 0;
  while ((1 << bits) < points) ++bits;
  bit_reverse_.resize(points);
  for (int i = 0; i < points; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    bit_reverse_[i] = r;
  }
  for (int span = 4; span < points; span *= 2)
    for (int j = 0; j < span; ++j) {
      const double a = -std::numbers::pi * j / span;
      roots_re_.push_back(static_cast<float>(std::cos(a)));
      roots_im_.push_back(static_cast<float>(std::sin(a)));
    }
}

// Decimation in time: one radix-4 pass for the first two stages (no multiplications), then
// radix-2 stages, two at a time.
MELIORA_SIMD_CLONES void LaneFft::fft(f8* re, f8* im) const {
  const int n = points_;
  for (int i = 0; i < n; i += 4) {
    // bit-reversed: the inputs 0, 2, 1, 3 of a 4-point DFT
    const f8 vr[4] = {re[i], re[i + 2], re[i + 1], re[i + 3]};
    const f8 vi[4] = {im[i], im[i + 2], im[i + 1], im[i + 3]};
    f8 xr[4], xi[4];
    dft4(vr, vi, xr, xi);
    for (int k = 0; k < 4; ++k) {
      re[i + k] = xr[k];
      im[i + k] = xi[k];
    }
  }
  const float* wr = roots_re_.data();
  const float* wi = roots_im_.data();
  int span = 4;
  // Two radix-2 stages per pass where two remain: the same butterflies, one memory pass.
  for (; 4 * span <= n; span *= 4) {
    const float* vr = wr + span;  // the next stage's roots
    const float* vi = wi + span;
    for (int start = 0; start < n; start += 4 * span) {
      f8* r = re + start;
      f8* i = im + start;
      for (int j = 0; j < span; ++j) {
        f8 ar = r[j], ai = i[j], br = r[j + span], bi = i[j + span];
        f8 cr = r[j + 2 * span], ci = i[j + 2 * span], dr = r[j + 3 * span], di = i[j + 3 * span];
        // span: (a, b) and (c, d) with root j; twice the span: (a, c) with root j, (b, d) with
        // root j + span
        butterfly(ar, ai, br, bi, wr[j], wi[j]);
        butterfly(cr, ci, dr, di, wr[j], wi[j]);
        butterfly(ar, ai, cr, ci, vr[j], vi[j]);
        butterfly(br, bi, dr, di, vr[j + span], vi[j + span]);
        r[j] = ar;
        i[j] = ai;
        r[j + span] = br;
        i[j + span] = bi;
        r[j + 2 * span] = cr;
        i[j + 2 * span] = ci;
        r[j + 3 * span] = dr;
        i[j + 3 * span] = di;
      }
    }
    wr += 3 * span;
    wi += 3 * span;
  }
  for (; span < n; span *= 2) {
    for (int start = 0; start < n; start += 2 * span) {
      f8* r = re + start;
      f8* i = im + start;
      for (int j = 0; j < span; ++j) butterfly(r[j], i[j], r[j + span], i[j + span], wr[j], wi[j]);
    }
    wr += span;
    wi += span;
  }
}

}  // namespace meliora
