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
  meliora::CImdct dct_{128};  // its 64-point DCT-IV, scaled by 1/64
  float v_[1280];
};
