#pragma once
#include <complex>

#include "dsp/CImdct.h"

// 32-band complex analysis QMF bank over the core decoder's output.
class SbrQmfAnalysis {
public:
  SbrQmfAnalysis();
  void reset();
  // 32 new time samples in, 32 complex subband samples out.
  void process(const float* in, std::complex<float>* out);

private:
  // The 320 input samples slide down a longer buffer, so they move only once every 32 slots.
  static constexpr int kBuffer = 320 + 32 * 32;
  meliora::CImdct dct_{64};  // its 32-point DCT-IV, scaled by 1/32
  float buffer_[kBuffer];
  int position_ = kBuffer - 320;  // where the window's input starts, newest sample first
};
