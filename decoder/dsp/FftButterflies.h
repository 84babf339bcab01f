// The butterflies the FFTs share, on eight independent values at a time (one per lane).
#pragma once

#include "dsp/SimdVector.h"

namespace meliora {

// a, b <- a + w b, a - w b
[[gnu::always_inline]] inline void butterfly(simd::f8& ar, simd::f8& ai, simd::f8& br, simd::f8& bi, float wr, float wi) {
  const simd::f8 tr = br * wr - bi * wi;
  const simd::f8 ti = br * wi + bi * wr;
  br = ar - tr;
  bi = ai - ti;
  ar += tr;
  ai += ti;
}

// X[k] = sum_n v[n] e^(-2 pi i n k / 4) of v[0..3] in natural order.
[[gnu::always_inline]] inline void dft4(const simd::f8 (&vr)[4], const simd::f8 (&vi)[4], simd::f8 (&xr)[4],
                                        simd::f8 (&xi)[4]) {
  const simd::f8 sr = vr[0] + vr[2], si = vi[0] + vi[2];
  const simd::f8 dr = vr[0] - vr[2], di = vi[0] - vi[2];
  const simd::f8 tr = vr[1] + vr[3], ti = vi[1] + vi[3];
  const simd::f8 ur = vr[1] - vr[3], ui = vi[1] - vi[3];
  // (ur + i ui) * -i = ui - i ur
  xr[0] = sr + tr;
  xi[0] = si + ti;
  xr[2] = sr - tr;
  xi[2] = si - ti;
  xr[1] = dr + ui;
  xi[1] = di - ur;
  xr[3] = dr - ui;
  xi[3] = di + ur;
}

}  // namespace meliora
