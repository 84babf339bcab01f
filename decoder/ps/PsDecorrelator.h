#pragma once
#include "dsp/SimdVector.h"
#include "ps/PsHybridFilterBank.h"

namespace ps {

// Makes the decorrelated signal from the mono hybrid signal: all-pass chains with fractional
// delays in the low bands, plain delays above, scaled down where transients are detected.
// The all-pass bands run four at a time, one complex value of each per vector.
class PsDecorrelator {
public:
  explicit PsDecorrelator(bool use34);
  void reset();
  void process(const cfloat (*in)[kQmfSlots], cfloat (*out)[kQmfSlots]);

private:
  static constexpr int kDelay = 14;   // longest delay line in slots
  static constexpr int kLinkMax = 5;  // longest all-pass link delay
  static constexpr int kGroups = 13;  // groups of four all-pass bands (50 at most)

  // The transient gains per parameter band and slot.
  void gains(const cfloat (*in)[kQmfSlots], float (*gain)[kQmfSlots]);
  // The all-pass chains of bands 4 * group to 4 * group + 3 over the frame.
  void allpass(int group, const cfloat (*in)[kQmfSlots], cfloat (*out)[kQmfSlots]);

  int bands_, par_bands_, allpass_bands_, short_delay_band_;
  const PsHybridBand* table_;
  // Per group: the coefficients of its four bands as (re, re) and (-im, im) pairs.
  meliora::simd::f8 phi_re_[kGroups], phi_im_[kGroups];
  meliora::simd::f8 q_re_[kGroups][3], q_im_[kGroups][3], gain_[kGroups][3];
  meliora::simd::f8 link_[kGroups][3][kLinkMax];  // all-pass link states, newest last
  cfloat delay_[kMaxHybridBands][kDelay];         // the last inputs, newest last
  float peak_decay_[kMaxParBands];
  float power_smooth_[kMaxParBands];
  float peak_diff_smooth_[kMaxParBands];
};

}  // namespace ps
