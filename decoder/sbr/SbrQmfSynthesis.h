#pragma once
#include <complex>

#include "dsp/CImdct.h"

// 64-band synthesis QMF bank producing the output at twice the core rate.
class SbrQmfSynthesis {
public:
  SbrQmfSynthesis();
  void reset();
  // 64 complex subband samples in (only the first `bands` of them non-zero), 64 samples out.
  void process(const std::complex<float>* in, int bands, float* out);

private:
  // The 1280 samples of the bank's state slide down a longer buffer, so they move only once
  // every 32 slots.
  static constexpr int kBuffer = 1280 + 128 * 32;
  meliora::CImdct dct_{128};  // its 64-point DCT-IV, scaled by 1/64
  float buffer_[kBuffer];
  int position_ = kBuffer - 1280;  // where the state starts
};
