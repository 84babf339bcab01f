/*
 * Sine and Kaiser-Bessel-derived slopes are computed once, on first use, for the 2048 and 256
 * window lengths. window_slope hands out the stored rising half.
 */
#include "dsp/WindowTables.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace meliora {

namespace {

// This sums the power series of (x/2)^(2k)/(k!)^2. It stops when a term falls below 1e-17 of the
// sum, and after at most 63 terms.
double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 64; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

std::vector<float> sine_slope(int length) {
  std::vector<float> w(length / 2);
  // Example: with length 256, w[0] = sin(pi/512) and w[127] = sin(255 pi/512).
  for (int n = 0; n < length / 2; ++n) w[n] = static_cast<float>(std::sin(std::numbers::pi / length * (n + 0.5)));
  return w;
}

// w(n) = sqrt(sum_{p<=n} K(p) / sum_{p<=N/2} K(p)) with the Kaiser kernel
// K(p) = I0(pi alpha sqrt(1 - ((p - N/4) / (N/4))^2)).
std::vector<float> kbd_slope(int length, double alpha) {
  const int half = length / 2;
  const double quarter = length / 4.0;
  std::vector<double> cumulative(half + 1);
  double sum = 0.0;
  for (int p = 0; p <= half; ++p) {
    const double t = (p - quarter) / quarter;
    // At p = 0 and p = half, t is ±1, so the max stops a rounding error from making the square
    // root's argument negative.
    sum += bessel_i0(std::numbers::pi * alpha * std::sqrt(std::max(0.0, 1.0 - t * t)));
    cumulative[p] = sum;
  }
  std::vector<float> w(half);
  // n runs only below half while the divisor includes p = half, so every value stays below 1.
  for (int n = 0; n < half; ++n) w[n] = static_cast<float>(std::sqrt(cumulative[n] / sum));
  return w;
}

struct Slopes {
  std::vector<float> sine_long = sine_slope(2048);
  std::vector<float> sine_short = sine_slope(256);
  std::vector<float> kbd_long = kbd_slope(2048, 4.0);
  std::vector<float> kbd_short = kbd_slope(256, 6.0);
};

const Slopes& slopes() {
  static const Slopes tables;
  return tables;
}

}  // namespace

const float* window_slope(int shape, bool short_window) {
  const Slopes& s = slopes();
  // Any shape other than kbd_window_shape gives the sine slope.
  if (shape == kbd_window_shape) return short_window ? s.kbd_short.data() : s.kbd_long.data();
  return short_window ? s.sine_short.data() : s.sine_long.data();
}

}  // namespace meliora
