#pragma once
#include <vector>

// In-place complex FFT of a power-of-two size with a positive exponent, on split real and
// imaginary arrays: x[m] = sum_j x[j] * exp(+2*pi*i*j*m/size).
class SbrFft {
public:
  explicit SbrFft(int size);
  void transform(float* re, float* im) const;
  int size() const { return size_; }

private:
  int size_;
  std::vector<int> bit_reverse_;
  // the roots of each stage, contiguous: span entries exp(+i*pi*j/span) for span = 1, 2, 4 ...
  std::vector<float> roots_re_, roots_im_;
};
