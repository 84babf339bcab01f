/*
 * Fills the four tables of size/2 entries each at construction; putting sqrt(1/size) into both the
 * pre and the post rotation gives the DCT-IV its 1/size scale. Example: size 1024 gives 512
 * entries of magnitude 1/32.
 */
#include "dsp/Dct4Rotation.h"

#include <cmath>
#include <numbers>

namespace meliora {

Dct4Rotation::Dct4Rotation(int size) {
  const double scale = std::sqrt(1.0 / size);
  for (int p = 0; p < size / 2; ++p) {
    const double a = -std::numbers::pi * (4 * p + 1) / (4.0 * size);
    const double b = -std::numbers::pi * p / size;
    pre_re.push_back(static_cast<float>(scale * std::cos(a)));
    pre_im.push_back(static_cast<float>(scale * std::sin(a)));
    post_re.push_back(static_cast<float>(scale * std::cos(b)));
    post_im.push_back(static_cast<float>(scale * std::sin(b)));
  }
}

}  // namespace meliora
