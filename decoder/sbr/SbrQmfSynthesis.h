#pragma once
#include <complex>

// 64-band synthesis QMF bank producing the output at twice the core rate.
class SbrQmfSynthesis {
public:
  SbrQmfSynthesis();
  void reset();
  // 64 complex subband samples in (only the first bands of them non-zero), 64 samples out.
  void process(const std::complex<float>* in, int bands, float* out);

private:
  float v_[1280];
};
