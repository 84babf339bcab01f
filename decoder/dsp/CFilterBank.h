// The synthesis filter bank: inverse MDCT, windowing by window sequence and overlap-add into
// 1024 output samples per frame.
#pragma once

#include "dsp/CImdct.h"
#include "dsp/LaneDct4.h"
#include "dsp/SimdVector.h"

namespace meliora {

enum WindowSequence {
  ONLY_LONG_SEQUENCE = 0,
  LONG_START_SEQUENCE = 1,
  EIGHT_SHORT_SEQUENCE = 2,
  LONG_STOP_SEQUENCE = 3,
};

class CFilterBank {
public:
  CFilterBank();

  // spectrum: 1024 coefficients (eight windows of 128 for EIGHT_SHORT_SEQUENCE).
  // overlap: the 1024-sample second half kept from the previous frame; replaced by this frame's.
  // output: 1024 samples. previous_shape rules the rising half, shape the falling half.
  void synthesize(const float* spectrum, int window_sequence, int shape, int previous_shape,
                  float* overlap, float* output);

private:
  // The eight short windows' DCT-IVs run side by side, one per lane.
  void short_transforms(const float* spectrum);

  CImdct long_;
  LaneDct4 short_;
  float buffer_[2048];
  float short_buffer_[256];
  simd::f8 short_lanes_[128];
  float short_dct_[8][128];
};

}  // namespace meliora
