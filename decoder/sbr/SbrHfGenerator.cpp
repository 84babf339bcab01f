#include "sbr/SbrHfGenerator.h"

#include <cmath>

#include "dsp/SimdClones.h"
#include "dsp/SimdVector.h"
#include "tables/sbr_tables.h"

namespace sbr {
namespace {

using meliora::simd::d4;
using meliora::simd::f4;
using meliora::simd::f8;

// Real and imaginary parts of four neighbouring bands of one slot, in double precision.
[[gnu::always_inline]] inline void LoadBands(const cfloat* x, d4& re, d4& im) {
  f8 v;
  meliora::simd::load(v, reinterpret_cast<const float*>(x));
  const f4 r = MELIORA_SHUFFLE(v, v, 0, 2, 4, 6);
  const f4 i = MELIORA_SHUFFLE(v, v, 1, 3, 5, 7);
  re = __builtin_convertvector(r, d4);
  im = __builtin_convertvector(i, d4);
}

// Second order prediction coefficients of the low bands below `bands` (covariance method), in
// double precision with the complex products written out. The sums over the frame and its
// look-back run for four bands at once, one per lane, each in the order of a single band's loop.
MELIORA_SIMD_CLONES void Predict(const ChannelState& s, int bands, cfloat* alpha0, cfloat* alpha1) {
  for (int k = 0; k < bands; k += 4) {
    // phi_ij = sum_n x(n - i) * conj(x(n - j))
    d4 r01{}, i01{}, r02{}, i02{}, r12{}, i12{}, phi11{}, phi22{};
    d4 x1r, x1i, x2r, x2i;
    LoadBands(s.x_low[kHfAdj - 2] + k, x2r, x2i);
    LoadBands(s.x_low[kHfAdj - 1] + k, x1r, x1i);
    for (int n = kHfAdj; n < kQmfSlots + 6 + kHfAdj; ++n) {
      d4 x0r, x0i;
      LoadBands(s.x_low[n] + k, x0r, x0i);
      r01 += x0r * x1r + x0i * x1i;
      i01 += x0i * x1r - x0r * x1i;
      r02 += x0r * x2r + x0i * x2i;
      i02 += x0i * x2r - x0r * x2i;
      r12 += x1r * x2r + x1i * x2i;
      i12 += x1i * x2r - x1r * x2i;
      phi11 += x1r * x1r + x1i * x1i;
      phi22 += x2r * x2r + x2i * x2i;
      x2r = x1r;
      x2i = x1i;
      x1r = x0r;
      x1i = x0i;
    }
    for (int lane = 0; lane < 4; ++lane) {
      double a1r = 0, a1i = 0, a0r = 0, a0i = 0;
      const double d = phi22[lane] * phi11[lane] - (r12[lane] * r12[lane] + i12[lane] * i12[lane]) / (1.0 + 1e-6);
      if (d != 0.0) {
        // (phi01 * phi12 - phi02 * phi11) / d
        a1r = (r01[lane] * r12[lane] - i01[lane] * i12[lane] - r02[lane] * phi11[lane]) / d;
        a1i = (r01[lane] * i12[lane] + i01[lane] * r12[lane] - i02[lane] * phi11[lane]) / d;
      }
      if (phi11[lane] != 0.0) {
        // -(phi01 + alpha1 * conj(phi12)) / phi11
        a0r = -(r01[lane] + a1r * r12[lane] + a1i * i12[lane]) / phi11[lane];
        a0i = -(i01[lane] + a1i * r12[lane] - a1r * i12[lane]) / phi11[lane];
      }
      if (a0r * a0r + a0i * a0i >= 16.0 || a1r * a1r + a1i * a1i >= 16.0) a0r = a0i = a1r = a1i = 0.0;
      alpha0[k + lane] = cfloat(static_cast<float>(a0r), static_cast<float>(a0i));
      alpha1[k + lane] = cfloat(static_cast<float>(a1r), static_cast<float>(a1i));
    }
  }
}

// x_high[l][k + x] = x0 + a0[x] * x1 + a1[x] * x2 for the `count` bands of one patch, with x0, x1, x2
// the source bands at slots l, l - 1, l - 2. The coefficients come as (re, re) and (-im, im)
// pairs, so four bands go through in one vector with the terms in the order of the scalar sum.
MELIORA_SIMD_CLONES void Patch(const ChannelState& s, int src, int k, int count, int first, int last,
                               const float* a0_re, const float* a0_im, const float* a1_re, const float* a1_im,
                               cfloat (*x_high)[kMaxBands]) {
  for (int l = first; l < last; ++l) {
    const float* x0 = reinterpret_cast<const float*>(s.x_low[l] + src);
    const float* x1 = reinterpret_cast<const float*>(s.x_low[l - 1] + src);
    const float* x2 = reinterpret_cast<const float*>(s.x_low[l - 2] + src);
    float* out = reinterpret_cast<float*>(x_high[l] + k);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
      f8 v0, v1, v2, c0r, c0i, c1r, c1i;
      meliora::simd::load(v0, x0 + 2 * x);
      meliora::simd::load(v1, x1 + 2 * x);
      meliora::simd::load(v2, x2 + 2 * x);
      meliora::simd::load(c0r, a0_re + 2 * x);
      meliora::simd::load(c0i, a0_im + 2 * x);
      meliora::simd::load(c1r, a1_re + 2 * x);
      meliora::simd::load(c1i, a1_im + 2 * x);
      const f8 s1 = MELIORA_SHUFFLE(v1, v1, 1, 0, 3, 2, 5, 4, 7, 6);
      const f8 s2 = MELIORA_SHUFFLE(v2, v2, 1, 0, 3, 2, 5, 4, 7, 6);
      meliora::simd::store(out + 2 * x, v0 + c0r * v1 + c0i * s1 + c1r * v2 + c1i * s2);
    }
    for (; x < count; ++x) {
      const float x1r = x1[2 * x], x1i = x1[2 * x + 1], x2r = x2[2 * x], x2i = x2[2 * x + 1];
      out[2 * x] = x0[2 * x] + a0_re[2 * x] * x1r + a0_im[2 * x] * x1i + a1_re[2 * x] * x2r + a1_im[2 * x] * x2i;
      out[2 * x + 1] = x0[2 * x + 1] + a0_re[2 * x + 1] * x1i + a0_im[2 * x + 1] * x1r + a1_re[2 * x + 1] * x2i +
                       a1_im[2 * x + 1] * x2r;
    }
  }
}

}  // namespace

void GenerateHighBand(const ChannelFrame& c, const FrequencyTables& t, ChannelState& s, cfloat (*x_high)[kMaxBands]) {
  float bw[kMaxNoiseBands];
  for (int i = 0; i < t.n_noise; ++i) {
    float target = kSbrInvfBandwidth[c.invf_mode[i] & 3][s.prev_invf[i] & 3];
    float v = target < s.prev_bw[i] ? 0.75f * target + 0.25f * s.prev_bw[i]
                                    : 0.90625f * target + 0.09375f * s.prev_bw[i];
    bw[i] = v < 0.015625f ? 0.0f : v;
  }
  for (int i = 0; i < t.n_noise; ++i) {
    s.prev_bw[i] = bw[i];
    s.prev_invf[i] = c.invf_mode[i];
  }

  // Bands above the predicted ones get no prediction.
  cfloat alpha0[32] = {}, alpha1[32] = {};
  const int predicted = t.k0 < 32 ? t.k0 : 32;
  Predict(s, predicted, alpha0, alpha1);

  const int first = kRate * c.t_env[0] + kHfAdj;
  const int last = kRate * c.t_env[c.num_env] + kHfAdj;
  int k = t.kx;
  int g = 0;
  for (int p = 0; p < t.num_patches; ++p) {
    const int start = t.patch_start_subband[p];
    // Bands past the high band or from outside the low band end the patching there.
    int count = 0;
    while (count < t.patch_num_subbands[p] && k + count < kMaxBands && start + count >= 0 && start + count < 32)
      ++count;
    // Coefficients of each band as (re, re) and (-im, im) pairs.
    float a0_re[64], a0_im[64], a1_re[64], a1_im[64];
    for (int x = 0; x < count; ++x) {
      while (g + 1 < t.n_noise && k + x >= t.noise[g + 1]) ++g;
      const float b = bw[g];
      const cfloat a0 = alpha0[start + x] * b;
      const cfloat a1 = alpha1[start + x] * (b * b);
      a0_re[2 * x] = a0_re[2 * x + 1] = a0.real();
      a0_im[2 * x] = -a0.imag();
      a0_im[2 * x + 1] = a0.imag();
      a1_re[2 * x] = a1_re[2 * x + 1] = a1.real();
      a1_im[2 * x] = -a1.imag();
      a1_im[2 * x + 1] = a1.imag();
    }
    if (count > 0) Patch(s, start, k, count, first, last, a0_re, a0_im, a1_re, a1_im, x_high);
    if (count < t.patch_num_subbands[p]) return;
    k += count;
  }
}

}  // namespace sbr
