/*
 * Mid/side and intensity stereo work line by line on the spectrum.
 */
#include "dsp/StereoTools.h"

#include <algorithm>
#include <cmath>

namespace meliora {

void ms_stereo(float* left, float* right, int count) {
  for (int i = 0; i < count; ++i) {
    const float m = left[i], s = right[i];
    left[i] = m + s;
    right[i] = m - s;
  }
}

float intensity_gain(int position) {
  // The position is clamped before use, so position 8 gives 0.25 and anything beyond ±100 gives
  // the end value.
  return static_cast<float>(std::exp2(-std::clamp(position, -100, 100) / 4.0));
}

void intensity_stereo(const float* left, float* right, int count, float gain) {
  for (int i = 0; i < count; ++i) right[i] = left[i] * gain;
}

}  // namespace meliora
