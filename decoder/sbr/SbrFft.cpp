/*
 * Iterative radix-2 FFT. The constructor precomputes the bit reversal permutation and the roots of
 * every stage. transform permutes the input, then runs log2(size) butterfly stages in place.
 */
#include "sbr/SbrFft.h"

#include <cmath>
#include <utility>

SbrFft::SbrFft(int size) : size_(size), bit_reverse_(size) {
  int bits = 0;
  while ((1 << bits) < size) ++bits;
  for (int i = 0; i < size; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    bit_reverse_[i] = r;
  }
  // Stage span stores span roots, size - 1 in all.
  for (int span = 1; span < size; span <<= 1)
    for (int j = 0; j < span; ++j) {
      const double a = M_PI * j / span;
      roots_re_.push_back(static_cast<float>(std::cos(a)));
      roots_im_.push_back(static_cast<float>(std::sin(a)));
    }
}

void SbrFft::transform(float* re, float* im) const {
  for (int i = 0; i < size_; ++i) {
    const int r = bit_reverse_[i];
    // Swapping only when i < r moves each pair once.
    if (i < r) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
  const float* wr = roots_re_.data();
  const float* wi = roots_im_.data();
  // Each stage reads the next span roots.
  for (int span = 1; span < size_; wr += span, wi += span, span <<= 1)
    for (int start = 0; start < size_; start += 2 * span) {
      float* ar = re + start;
      float* ai = im + start;
      float* br = ar + span;
      float* bi = ai + span;
      for (int j = 0; j < span; ++j) {
        const float tr = wr[j] * br[j] - wi[j] * bi[j];
        const float ti = wr[j] * bi[j] + wi[j] * br[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
      }
    }
}
