#include "dsp/LaneDct4.h"

#include <cmath>
#include <numbers>

#include "dsp/SimdClones.h"

namespace meliora {

using simd::f8;

// The M-point DCT-IV runs as an M/2-point complex FFT of the inputs folded into pairs (even ones
// as real parts, odd ones from the top as imaginary parts). The scale 1/M is split between the
// two rotations.
LaneDct4::LaneDct4(int size) : size_(size), fft_(size / 2), re_(new f8[size / 2]), im_(new f8[size / 2]) {
  const int points = size / 2;
  const double scale = std::sqrt(1.0 / size);
  for (int p = 0; p < points; ++p) {
    const double a = -std::numbers::pi * (4 * p + 1) / (4.0 * size);
    const double b = -std::numbers::pi * p / size;
    pre_re_.push_back(static_cast<float>(scale * std::cos(a)));
    pre_im_.push_back(static_cast<float>(scale * std::sin(a)));
    post_re_.push_back(static_cast<float>(scale * std::cos(b)));
    post_im_.push_back(static_cast<float>(scale * std::sin(b)));
  }
}

MELIORA_SIMD_CLONES void LaneDct4::transform(const f8* in, f8* out) {
  const int m = size_;
  const int points = m / 2;
  f8* re = re_.get();
  f8* im = im_.get();
  for (int p = 0; p < points; ++p) {
    const f8 even = in[2 * p];
    const f8 odd = in[m - 1 - 2 * p];
    const int at = fft_.input_position(p);
    re[at] = even * pre_re_[p] - odd * pre_im_[p];
    im[at] = even * pre_im_[p] + odd * pre_re_[p];
  }
  fft_.fft(re, im);
  for (int q = 0; q < points; ++q) {
    const f8 r = re[q] * post_re_[q] - im[q] * post_im_[q];
    const f8 i = re[q] * post_im_[q] + im[q] * post_re_[q];
    out[2 * q] = r;
    out[m - 1 - 2 * q] = -i;
  }
}

}  // namespace meliora
