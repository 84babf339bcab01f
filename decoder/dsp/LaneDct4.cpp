#include "dsp/LaneDct4.h"

#include "dsp/SimdClones.h"

namespace meliora {

using simd::f8;

// The M-point DCT-IV runs as an M/2-point complex FFT of the inputs folded into pairs (even ones
// as real parts, odd ones from the top as imaginary parts), rotated before and after.
LaneDct4::LaneDct4(int size)
    : size_(size), fft_(size / 2), rotation_(size), re_(new f8[size / 2]), im_(new f8[size / 2]) {}

MELIORA_SIMD_CLONES void LaneDct4::transform(const f8* in, f8* out) {
  const int m = size_;
  const int points = m / 2;
  f8* re = re_.get();
  f8* im = im_.get();
  for (int p = 0; p < points; ++p) {
    const f8 even = in[2 * p];
    const f8 odd = in[m - 1 - 2 * p];
    const int at = fft_.input_position(p);
    re[at] = even * rotation_.pre_re[p] - odd * rotation_.pre_im[p];
    im[at] = even * rotation_.pre_im[p] + odd * rotation_.pre_re[p];
  }
  fft_.fft(re, im);
  for (int q = 0; q < points; ++q) {
    const f8 r = re[q] * rotation_.post_re[q] - im[q] * rotation_.post_im[q];
    const f8 i = re[q] * rotation_.post_im[q] + im[q] * rotation_.post_re[q];
    out[2 * q] = r;
    out[m - 1 - 2 * q] = -i;
  }
}

}  // namespace meliora
