#pragma once
#include <complex>

#include "sbr/SbrFft.h"

// 32-band complex analysis QMF bank over the core decoder's output.
class SbrQmfAnalysis {
public:
  SbrQmfAnalysis();
  void reset();
  // 32 new time samples in, 32 complex subband samples out.
  void process(const float* in, std::complex<float>* out);

private:
  float x_[320];
};
