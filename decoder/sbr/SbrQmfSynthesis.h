#pragma once
#include <complex>

#include "dsp/LaneDct4.h"
#include "dsp/SimdVector.h"

// 64-band synthesis QMF bank producing the output at twice the core rate, a frame of 32 slots at
// once so that eight slots' transforms run side by side in the lanes of a vector.
class SbrQmfSynthesis {
public:
  static constexpr int kSlots = 32;

  SbrQmfSynthesis();
  void reset();
  // 32 slots of 64 complex subband samples in (only the first `bands` of each non-zero),
  // 32 x 64 samples out.
  void process(const std::complex<float> (*in)[64], int bands, float* out);

private:
  // The transforms of eight slots from slot `first`, into their blocks of the bank's state.
  void transform_group(const std::complex<float> (*in)[64], int bands, int first);
  void window(int slot, float* out) const;
  float* state(int slot) { return buffer_ + position_ - 128 * (slot + 1); }

  // The bank's state (ten blocks of 128) slides down a longer buffer, newest block lowest, so it
  // moves only once a frame.
  static constexpr int kBuffer = 1152 + 128 * kSlots;
  meliora::LaneDct4 dct_{64};
  float buffer_[kBuffer];
  int position_ = kBuffer - 1152;  // below it go the frame's blocks
  meliora::simd::f8 re_[64], im_[64];
};
