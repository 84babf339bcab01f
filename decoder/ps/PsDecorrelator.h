#pragma once
#include "ps/PsHybridFilterBank.h"

namespace ps {

// Makes the decorrelated signal from the mono hybrid signal: all-pass chains with fractional
// delays in the low bands, plain delays above, scaled down where transients are detected.
class PsDecorrelator {
public:
  explicit PsDecorrelator(bool use34);
  void reset();
  void process(const cfloat (*in)[kQmfSlots], cfloat (*out)[kQmfSlots]);

private:
  static constexpr int kDelay = 14;   // longest delay line in slots
  static constexpr int kLinkMax = 5;  // longest all-pass link delay

  int bands_, par_bands_, allpass_bands_, short_delay_band_;
  const PsHybridBand* table_;
  cfloat phi_fract_[kMaxHybridBands];
  cfloat q_fract_[kMaxHybridBands][3];
  float decay_[kMaxHybridBands];
  cfloat delay_[kMaxHybridBands][kDelay];          // the last inputs, newest last
  cfloat link_[kMaxHybridBands][3][kLinkMax];      // all-pass link states, newest last
  float peak_decay_[kMaxParBands];
  float power_smooth_[kMaxParBands];
  float peak_diff_smooth_[kMaxParBands];
};

}  // namespace ps
