#include "ps/PsDecorrelator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dsp/SimdClones.h"

namespace ps {
namespace {

using meliora::simd::d4;
using meliora::simd::f4;
using meliora::simd::f8;

// Lane pair j of (re, im) as (re, re) and (-im, im).
void Pair(f8& re, f8& im, int j, cfloat v) {
  re[2 * j] = re[2 * j + 1] = v.real();
  im[2 * j] = -v.imag();
  im[2 * j + 1] = v.imag();
}

// The complex product of four values with four coefficients, each in the scalar product's order.
[[gnu::always_inline]] inline void Rotate(f8& out, const f8& v, const f8& re, const f8& im) {
  out = re * v + im * MELIORA_SHUFFLE(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}

}  // namespace

PsDecorrelator::PsDecorrelator(bool use34) {
  bands_ = use34 ? 91 : 71;
  par_bands_ = use34 ? 34 : 20;
  allpass_bands_ = use34 ? 50 : 30;
  short_delay_band_ = use34 ? 62 : 42;
  const int decay_cutoff = use34 ? 32 : 10;
  table_ = use34 ? kPsHybridBands34 : kPsHybridBands20;
  // The last group's spare lanes take the next bands' coefficients and are never written out.
  for (int group = 0; 4 * group < allpass_bands_; ++group)
    for (int j = 0; j < 4; ++j) {
      const int k = 4 * group + j;
      const double f = table_[k].f_center;
      const cfloat phi(static_cast<float>(std::cos(-M_PI * 0.39 * f)), static_cast<float>(std::sin(-M_PI * 0.39 * f)));
      const float decay = std::clamp(1.0f - 0.05f * static_cast<float>(k - decay_cutoff), 0.0f, 1.0f);
      Pair(phi_re_[group], phi_im_[group], j, phi);
      for (int m = 0; m < 3; ++m) {
        const double a = -M_PI * kPsAllpassFract[m] * f;
        Pair(q_re_[group][m], q_im_[group][m], j, cfloat(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))));
        gain_[group][m][2 * j] = gain_[group][m][2 * j + 1] = kPsAllpassCoef[m] * decay;
      }
    }
  reset();
}

void PsDecorrelator::reset() {
  for (auto& band : delay_)
    for (auto& v : band) v = 0.0f;
  for (auto& group : link_)
    for (auto& l : group)
      for (auto& v : l) v = f8{};
  std::fill(std::begin(peak_decay_), std::end(peak_decay_), 0.0f);
  std::fill(std::begin(power_smooth_), std::end(power_smooth_), 0.0f);
  std::fill(std::begin(peak_diff_smooth_), std::end(peak_diff_smooth_), 0.0f);
}

MELIORA_SIMD_CLONES void PsDecorrelator::gains(const cfloat (*in)[kQmfSlots], float (*gain)[kQmfSlots]) {
  // Power per parameter band and slot, summed over the band's hybrid bands in order.
  float power[kMaxParBands][kQmfSlots] = {};
  for (int k = 0; k < bands_; ++k) {
    float* p = power[table_[k].par_band];
    for (int n = 0; n < kQmfSlots; n += 4) {
      f8 v;
      meliora::simd::load(v, reinterpret_cast<const float*>(in[k] + n));
      const f8 square = v * v;
      f4 sum = *reinterpret_cast<const meliora::simd::f4_unaligned*>(p + n);
      sum += MELIORA_SHUFFLE(square, square, 0, 2, 4, 6) + MELIORA_SHUFFLE(square, square, 1, 3, 5, 7);
      *reinterpret_cast<meliora::simd::f4_unaligned*>(p + n) = sum;
    }
  }
  for (int b = 0; b < par_bands_; ++b)
    for (int n = 0; n < kQmfSlots; ++n) {
      peak_decay_[b] = std::max(peak_decay_[b] * 0.76592833836465f, power[b][n]);
      power_smooth_[b] += 0.25f * (power[b][n] - power_smooth_[b]);
      peak_diff_smooth_[b] += 0.25f * (peak_decay_[b] - power[b][n] - peak_diff_smooth_[b]);
      const float denom = 1.5f * peak_diff_smooth_[b];
      gain[b][n] = denom > power_smooth_[b] ? power_smooth_[b] / denom : 1.0f;
    }
}

// w(n) = x(n) + ga * Q * w(n - d); y(n) = Q * w(n - d) - ga * w(n), three links, on the input
// two slots back turned by phi. Four slots of four bands at a time are transposed so that a
// vector holds one slot of the four bands.
MELIORA_SIMD_CLONES void PsDecorrelator::allpass(int group, const cfloat (*in)[kQmfSlots], cfloat (*out)[kQmfSlots]) {
  const int k0 = 4 * group;
  f8 x[kQmfSlots];
  for (int n = 0; n < kQmfSlots; n += 4) {
    d4 rows[4];
    for (int j = 0; j < 4; ++j) {
      // slot n - 2 of band k0 + j, the first two from the delay line
      const cfloat* band = in[k0 + j];
      for (int i = 0; i < 4; ++i) {
        const int slot = n + i - 2;
        const cfloat v = slot >= 0 ? band[slot] : delay_[k0 + j][kDelay + slot];
        std::memcpy(reinterpret_cast<double*>(&rows[j]) + i, &v, sizeof v);
      }
    }
    meliora::simd::transpose(rows);
    for (int i = 0; i < 4; ++i) std::memcpy(&x[n + i], &rows[i], sizeof rows[i]);
  }
  f8 state[3][kLinkMax + kQmfSlots];
  for (int m = 0; m < 3; ++m)
    for (int i = 0; i < kLinkMax; ++i) state[m][i] = link_[group][m][i];
  for (int n = 0; n < kQmfSlots; ++n) {
    f8 v, delayed;
    Rotate(v, x[n], phi_re_[group], phi_im_[group]);
    for (int m = 0; m < 3; ++m) {
      Rotate(delayed, state[m][kLinkMax + n - kPsAllpassDelay[m]], q_re_[group][m], q_im_[group][m]);
      const f8 w = v + gain_[group][m] * delayed;
      state[m][kLinkMax + n] = w;
      v = delayed - gain_[group][m] * w;
    }
    x[n] = v;
  }
  for (int m = 0; m < 3; ++m)
    for (int i = 0; i < kLinkMax; ++i) link_[group][m][i] = state[m][kQmfSlots + i];
  for (int n = 0; n < kQmfSlots; n += 4) {
    d4 rows[4];
    for (int i = 0; i < 4; ++i) std::memcpy(&rows[i], &x[n + i], sizeof rows[i]);
    meliora::simd::transpose(rows);
    for (int j = 0; j < 4 && k0 + j < allpass_bands_; ++j) std::memcpy(reinterpret_cast<float*>(out[k0 + j] + n), &rows[j], sizeof rows[j]);
  }
}

void PsDecorrelator::process(const cfloat (*in)[kQmfSlots], cfloat (*out)[kQmfSlots]) {
  float gain[kMaxParBands][kQmfSlots];
  gains(in, gain);
  for (int group = 0; 4 * group < allpass_bands_; ++group) allpass(group, in, out);
  for (int k = 0; k < bands_; ++k) {
    const float* g = gain[table_[k].par_band];
    if (k < allpass_bands_) {
      for (int n = 0; n < kQmfSlots; ++n) out[k][n] = g[n] * out[k][n];
    } else {
      // slot n - d, from the delay line before the frame
      const int d = k < short_delay_band_ ? kDelay : 1;
      for (int n = 0; n < d; ++n) out[k][n] = g[n] * delay_[k][kDelay + n - d];
      for (int n = d; n < kQmfSlots; ++n) out[k][n] = g[n] * in[k][n - d];
    }
    std::memcpy(delay_[k], in[k] + kQmfSlots - kDelay, sizeof delay_[k]);
  }
}

}  // namespace ps
