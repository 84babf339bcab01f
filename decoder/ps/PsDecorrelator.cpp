#include "ps/PsDecorrelator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ps {
namespace {

// written out: the library's complex product checks for infinities on every call
inline cfloat Mul(cfloat a, cfloat b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace

PsDecorrelator::PsDecorrelator(bool use34) {
  bands_ = use34 ? 91 : 71;
  par_bands_ = use34 ? 34 : 20;
  allpass_bands_ = use34 ? 50 : 30;
  short_delay_band_ = use34 ? 62 : 42;
  const int decay_cutoff = use34 ? 32 : 10;
  table_ = use34 ? kPsHybridBands34 : kPsHybridBands20;
  for (int k = 0; k < bands_; ++k) {
    const double f = table_[k].f_center;
    phi_fract_[k] = cfloat(static_cast<float>(std::cos(-M_PI * 0.39 * f)), static_cast<float>(std::sin(-M_PI * 0.39 * f)));
    for (int m = 0; m < 3; ++m) {
      const double a = -M_PI * kPsAllpassFract[m] * f;
      q_fract_[k][m] = cfloat(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    }
    decay_[k] = std::clamp(1.0f - 0.05f * static_cast<float>(k - decay_cutoff), 0.0f, 1.0f);
  }
  reset();
}

void PsDecorrelator::reset() {
  for (auto& band : delay_)
    for (auto& v : band) v = 0.0f;
  for (auto& band : link_)
    for (auto& l : band)
      for (auto& v : l) v = 0.0f;
  std::fill(std::begin(peak_decay_), std::end(peak_decay_), 0.0f);
  std::fill(std::begin(power_smooth_), std::end(power_smooth_), 0.0f);
  std::fill(std::begin(peak_diff_smooth_), std::end(peak_diff_smooth_), 0.0f);
}

void PsDecorrelator::process(const cfloat (*in)[kQmfSlots], cfloat (*out)[kQmfSlots]) {
  float gain[kMaxParBands][kQmfSlots];
  float power[kMaxParBands][kQmfSlots] = {};
  for (int k = 0; k < bands_; ++k) {
    const int b = table_[k].par_band;
    for (int n = 0; n < kQmfSlots; ++n) power[b][n] += std::norm(in[k][n]);
  }
  for (int b = 0; b < par_bands_; ++b)
    for (int n = 0; n < kQmfSlots; ++n) {
      peak_decay_[b] = std::max(peak_decay_[b] * 0.76592833836465f, power[b][n]);
      power_smooth_[b] += 0.25f * (power[b][n] - power_smooth_[b]);
      peak_diff_smooth_[b] += 0.25f * (peak_decay_[b] - power[b][n] - peak_diff_smooth_[b]);
      const float denom = 1.5f * peak_diff_smooth_[b];
      gain[b][n] = denom > power_smooth_[b] ? power_smooth_[b] / denom : 1.0f;
    }

  for (int k = 0; k < bands_; ++k) {
    const float* g = gain[table_[k].par_band];
    // line[i] is input slot i - kDelay of this frame
    cfloat line[kDelay + kQmfSlots];
    std::memcpy(line, delay_[k], sizeof delay_[k]);
    std::memcpy(line + kDelay, in[k], sizeof(cfloat) * kQmfSlots);
    if (k < allpass_bands_) {
      cfloat state[3][kLinkMax + kQmfSlots];
      for (int m = 0; m < 3; ++m) std::memcpy(state[m], link_[k][m], sizeof link_[k][m]);
      for (int n = 0; n < kQmfSlots; ++n) {
        cfloat x = Mul(line[kDelay + n - 2], phi_fract_[k]);
        for (int m = 0; m < 3; ++m) {
          const float ga = kPsAllpassCoef[m] * decay_[k];
          // w(n) = x(n) + ga * Q * w(n - d); y(n) = Q * w(n - d) - ga * w(n)
          const cfloat delayed = Mul(q_fract_[k][m], state[m][kLinkMax + n - kPsAllpassDelay[m]]);
          const cfloat w = x + ga * delayed;
          state[m][kLinkMax + n] = w;
          x = delayed - ga * w;
        }
        out[k][n] = g[n] * x;
      }
      for (int m = 0; m < 3; ++m) std::memcpy(link_[k][m], state[m] + kQmfSlots, sizeof link_[k][m]);
    } else {
      const int d = k < short_delay_band_ ? kDelay : 1;
      for (int n = 0; n < kQmfSlots; ++n) out[k][n] = g[n] * line[kDelay + n - d];
    }
    std::memcpy(delay_[k], line + kQmfSlots, sizeof delay_[k]);
  }
}

}  // namespace ps
