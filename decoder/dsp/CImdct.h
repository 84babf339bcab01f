// Inverse MDCT of one long window through its DCT-IV. The DCT-IV runs as a complex FFT of a
// quarter of the window length, split into eight rows: 8-point transforms down the columns, a
// twiddle, and the row transforms side by side in the lanes of a vector, which also leaves the
// result in natural order.
#pragma once

#include <memory>
#include <vector>

#include "dsp/Dct4Rotation.h"
#include "dsp/LaneFft.h"
#include "dsp/SimdVector.h"

namespace meliora {

class CImdct {
public:
  // length: the window length N, a power of two from 256 up (the long window is 2048).
  explicit CImdct(int length);

  // The N/2-point DCT-IV of in, scaled by 2/N: unfolded, the inverse MDCT
  // out[n] = 2/N * sum_{k<N/2} in[k] cos(2pi/N (n + N/4 + 1/2)(k + 1/2)), n = 0..N-1.
  void dct4(const float* in, float* out);

  // The N outputs of an inverse MDCT from the DCT-IV c of its half = N/2 coefficients: the
  // DCT-IV extended past its ends, even about -1/2 and odd about N/2 - 1/2.
  static void unfold(const float* c, int half, float* out);

  int length() const { return length_; }

private:
  int length_;
  int points_;   // FFT size N/4
  int columns_;  // points_ / 8, the length of a row
  LaneFft rows_;
  Dct4Rotation rotation_;
  std::vector<float> twiddle_re_, twiddle_im_;  // between the column and row transforms, [row][column]
  std::vector<float> folded_re_, folded_im_;
  // Vectors through new[], which keeps their alignment (a container's allocator may not).
  std::unique_ptr<simd::f8[]> lane_re_, lane_im_;
};

}  // namespace meliora
