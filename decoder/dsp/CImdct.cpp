#include "dsp/CImdct.h"

#include <cmath>
#include <numbers>

namespace meliora {

// The N/2-point DCT-IV runs as an N/4-point complex FFT of the coefficients folded into pairs
// (even ones as real parts, odd ones from the top as imaginary parts), rotated before and after.
CImdct::CImdct(int length) : length_(length) {
  const int half = length / 2;
  const int quarter = length / 4;
  twiddle_.resize(quarter);
  const double scale = std::sqrt(2.0 / length);  // applied twice: before and after the FFT
  for (int p = 0; p < quarter; ++p)
    twiddle_[p] = std::polar(scale, -std::numbers::pi * (4 * p + 1) / (4.0 * half));
  post_.resize(quarter);
  for (int q = 0; q < quarter; ++q)
    post_[q] = std::polar(scale, -std::numbers::pi * q / half);
  roots_.resize(quarter / 2 > 0 ? quarter / 2 : 1);
  for (int j = 0; j < quarter / 2; ++j)
    roots_[j] = std::polar(1.0, -2.0 * std::numbers::pi * j / quarter);
  int bits = 0;
  while ((1 << bits) < quarter) ++bits;
  bit_reverse_.resize(quarter);
  for (int i = 0; i < quarter; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    bit_reverse_[i] = r;
  }
  buffer_.resize(quarter);
  dct_.resize(half);
}

void CImdct::fft(std::complex<float>* data) const {
  const int n = static_cast<int>(bit_reverse_.size());
  for (int span = 1, stride = n / 2; span < n; span *= 2, stride /= 2) {
    for (int start = 0; start < n; start += 2 * span) {
      std::complex<float>* a = data + start;
      std::complex<float>* b = a + span;
      for (int j = 0; j < span; ++j) {
        const std::complex<float> w = roots_[j * stride];
        const float br = b[j].real() * w.real() - b[j].imag() * w.imag();
        const float bi = b[j].real() * w.imag() + b[j].imag() * w.real();
        const float ar = a[j].real(), ai = a[j].imag();
        a[j] = {ar + br, ai + bi};
        b[j] = {ar - br, ai - bi};
      }
    }
  }
}

void CImdct::dct4(const float* in, float* out) {
  const int half = length_ / 2;
  const int quarter = length_ / 4;
  std::complex<float>* z = buffer_.data();
  for (int p = 0; p < quarter; ++p) {
    const std::complex<float> v(in[2 * p], in[half - 1 - 2 * p]);
    const std::complex<float> w = twiddle_[p];
    z[bit_reverse_[p]] = {v.real() * w.real() - v.imag() * w.imag(),
                          v.real() * w.imag() + v.imag() * w.real()};
  }
  fft(z);
  for (int q = 0; q < quarter; ++q) {
    const std::complex<float> w = post_[q];
    out[2 * q] = z[q].real() * w.real() - z[q].imag() * w.imag();
    out[half - 1 - 2 * q] = -(z[q].real() * w.imag() + z[q].imag() * w.real());
  }
}

void CImdct::transform(const float* in, float* out) {
  const int half = length_ / 2;
  float* c = dct_.data();
  dct4(in, c);
  // The IMDCT output is the DCT-IV extended past its ends: even about -1/2, odd about N/2 - 1/2.
  for (int n = 0; n < half / 2; ++n) out[n] = c[n + half / 2];
  for (int n = half / 2; n < 3 * half / 2; ++n) out[n] = -c[3 * half / 2 - 1 - n];
  for (int n = 3 * half / 2; n < 2 * half; ++n) out[n] = -c[n - 3 * half / 2];
}

}  // namespace meliora
