// Joint stereo helpers: mid/side and intensity.
#pragma once

namespace meliora {

// left' = left + right, right' = left - right.
void ms_stereo(float* left, float* right, int count);

// 0.5^(position/4), position limited to -100..100.
float intensity_gain(int position);

// right = gain * left.
void intensity_stereo(const float* left, float* right, int count, float gain);

}  // namespace meliora
