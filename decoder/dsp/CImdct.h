// Inverse MDCT of one window (2048 or 256 samples) through a complex FFT of a quarter of its
// length, with every twiddle factor precomputed.
#pragma once

#include <vector>

namespace meliora {

class CImdct {
public:
  // length: the window length N (2048 or 256; any power of two from 16 up).
  explicit CImdct(int length);

  // out[n] = 2/N * sum_{k<N/2} in[k] cos(2pi/N (n + N/4 + 1/2)(k + 1/2)), n = 0..N-1.
  void transform(const float* in, float* out);

  // The N/2-point DCT-IV of in, scaled by 2/N: what transform() unfolds into its N outputs.
  void dct4(const float* in, float* out);

  int length() const { return length_; }

private:
  void fft();

  int length_;
  int points_;                    // FFT size N/4
  std::vector<float> pre_re_, pre_im_;    // rotation before the FFT, in bit-reversed order
  std::vector<float> post_re_, post_im_;  // rotation after the FFT
  std::vector<float> roots_re_, roots_im_;  // per stage from span 4 up: span roots each
  std::vector<int> bit_reverse_;
  std::vector<float> re_, im_;
  std::vector<float> even_, odd_;
  std::vector<float> dct_;
};

}  // namespace meliora
