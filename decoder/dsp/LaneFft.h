// Complex FFTs of eight independent signals at once, one signal per lane of a vector, so every
// butterfly is a plain vector operation whatever the transform size.
#pragma once

#include <vector>

#include "dsp/SimdVector.h"

namespace meliora {

class LaneFft {
public:
  // points: a power of two from 4 up.
  explicit LaneFft(int points);

  int points() const { return points_; }
  // Where fft() expects input n: the inputs go in bit-reversed order.
  int input_position(int n) const { return bit_reverse_[n]; }

  // X[k] = sum_n x[n] e^(-2 pi i n k / points) in place, for every lane; output in natural order.
  void fft(simd::f8* re, simd::f8* im) const;

private:
  int points_;
  std::vector<int> bit_reverse_;
  std::vector<float> roots_re_, roots_im_;  // per stage from span 4 up: span roots each
};

}  // namespace meliora
