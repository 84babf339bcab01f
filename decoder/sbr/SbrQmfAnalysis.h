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
  meliora::CImdct dct_{64};  // its 32-point DCT-IV, scaled by 1/32
  float x_[320];
};
