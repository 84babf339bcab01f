#include "dsp/LaneFft.h"

#include <cmath>
#include <numbers>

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
    const f8 r0 = re[i] + re[i + 1], i0 = im[i] + im[i + 1];
    const f8 r1 = re[i] - re[i + 1], i1 = im[i] - im[i + 1];
    const f8 r2 = re[i + 2] + re[i + 3], i2 = im[i + 2] + im[i + 3];
    const f8 r3 = re[i + 2] - re[i + 3], i3 = im[i + 2] - im[i + 3];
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
        // span: (a, b) and (c, d) with root j
        f8 tr = br * wr[j] - bi * wi[j];
        f8 ti = br * wi[j] + bi * wr[j];
        br = ar - tr;
        bi = ai - ti;
        ar += tr;
        ai += ti;
        tr = dr * wr[j] - di * wi[j];
        ti = dr * wi[j] + di * wr[j];
        dr = cr - tr;
        di = ci - ti;
        cr += tr;
        ci += ti;
        // twice the span: (a, c) with root j, (b, d) with root j + span
        tr = cr * vr[j] - ci * vi[j];
        ti = cr * vi[j] + ci * vr[j];
        r[j + 2 * span] = ar - tr;
        i[j + 2 * span] = ai - ti;
        r[j] = ar + tr;
        i[j] = ai + ti;
        tr = dr * vr[j + span] - di * vi[j + span];
        ti = dr * vi[j + span] + di * vr[j + span];
        r[j + 3 * span] = br - tr;
        i[j + 3 * span] = bi - ti;
        r[j + span] = br + tr;
        i[j + span] = bi + ti;
      }
    }
    wr += 3 * span;
    wi += 3 * span;
  }
  for (; span < n; span *= 2) {
    for (int start = 0; start < n; start += 2 * span) {
      f8* ar = re + start;
      f8* ai = im + start;
      f8* br = ar + span;
      f8* bi = ai + span;
      for (int j = 0; j < span; ++j) {
        const f8 tr = br[j] * wr[j] - bi[j] * wi[j];
        const f8 ti = br[j] * wi[j] + bi[j] * wr[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
      }
    }
    wr += span;
    wi += span;
  }
}

}  // namespace meliora
