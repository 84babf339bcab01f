// The rotations before and after the half-size complex FFT that a DCT-IV of `size` points runs
// as: pre[p] = e^(-i pi (4p + 1) / (4 size)) and post[q] = e^(-i pi q / size), each scaled by
// sqrt(1/size) so that the transform carries 1/size.
#pragma once

#include <vector>

namespace meliora {

struct Dct4Rotation {
  explicit Dct4Rotation(int size);

  std::vector<float> pre_re, pre_im, post_re, post_im;  // size / 2 each
};

}  // namespace meliora
