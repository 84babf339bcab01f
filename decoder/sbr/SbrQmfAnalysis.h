#pragma once
#include <complex>

#include "dsp/LaneDct4.h"
#include "dsp/SimdVector.h"

// 32-band complex analysis QMF bank over the core decoder's output, a frame of 32 slots at once
// so that eight slots' transforms run side by side in the lanes of a vector.
class SbrQmfAnalysis {
public:
  static constexpr int kSlots = 32;

  SbrQmfAnalysis();
  void reset();
  // 32 x 32 new time samples in, 32 slots of 32 complex subband samples out.
  void process(const float* in, std::complex<float> (*out)[32]);

private:
  // Eight slots from slot `first`, whose windows start at window_start(slot).
  void process_group(int first, std::complex<float> (*out)[32]);
  const float* window_start(int slot) const { return buffer_ + position_ - 32 * (slot + 1); }

  // The 320 input samples slide down a longer buffer, newest first, so they move only once a
  // frame.
  static constexpr int kBuffer = 288 + 32 * kSlots;
  meliora::LaneDct4 dct_{32};
  float buffer_[kBuffer];
  int position_ = kBuffer - 288;  // below it go the frame's samples, newest lowest
  meliora::simd::f8 difference_[32], sum_[32];
};
