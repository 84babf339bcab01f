/*
 * Checks the transform and filter bank code against direct double-precision formulas. CImdct's
 * dct4 followed by unfold must reproduce the inverse MDCT sum, and LaneDct4 must give the scaled
 * DCT-IV on each SIMD lane separately. The sine and KBD window slopes must follow their formulas
 * and the square-sum condition. A final test encodes a random signal frame by frame with
 * direct_mdct and matching analysis windows over every sequence and shape change. It feeds the
 * spectra to CFilterBank::synthesize with a carried overlap buffer and requires the output to
 * equal the input delayed by one frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/CFilterBank.h"
#include "dsp/CImdct.h"
#include "dsp/LaneDct4.h"
#include "dsp/WindowTables.h"

using namespace meliora;

namespace {

constexpr double pi = std::numbers::pi;

// The seed is a parameter, so each length or size gets its own reproducible signal uniform in
// [-amplitude, amplitude].
std::vector<float> random_signal(int n, unsigned seed, float amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// The direct formula of the inverse transform.
std::vector<double> direct_imdct(const std::vector<float>& in, int length) {
  // Turns length/2 coefficients into length samples with the phase offset length/4 + 1/2 and a
  // 2/length scale, costing length²/2 multiply-adds.
  std::vector<double> out(length);
  for (int n = 0; n < length; ++n) {
    double sum = 0.0;
    for (int k = 0; k < length / 2; ++k)
      sum += in[k] * std::cos(2.0 * pi / length * (n + length / 4.0 + 0.5) * (k + 0.5));
    out[n] = 2.0 / length * sum;
  }
  return out;
}

// Forward MDCT of a windowed block: the transform whose inverse the filter bank runs.
std::vector<float> direct_mdct(const std::vector<double>& block) {
  // Turns length windowed samples into length/2 coefficients with the same cosine kernel as
  // direct_imdct, scaled by 2.
  const int length = static_cast<int>(block.size());
  std::vector<float> out(length / 2);
  for (int k = 0; k < length / 2; ++k) {
    double sum = 0.0;
    for (int n = 0; n < length; ++n)
      sum += block[n] * std::cos(2.0 * pi / length * (n + length / 4.0 + 0.5) * (k + 0.5));
    out[k] = static_cast<float>(2.0 * sum);
  }
  return out;
}

double relative_error(const std::vector<float>& out, const std::vector<double>& ref) {
  double err = 0.0, energy = 0.0;
  for (size_t n = 0; n < ref.size(); ++n) {
    err += (out[n] - ref[n]) * (out[n] - ref[n]);
    energy += ref[n] * ref[n];
  }
  // The RMS of the error divided by the RMS of the reference, so the bounds below are relative to
  // signal size.
  return std::sqrt(err / energy);
}

// 1/M sum_n in[n] cos(pi/M (n + 1/2)(k + 1/2)): the scaled DCT-IV every transform is built on.
std::vector<double> direct_dct4(const float* in, int size) {
  std::vector<double> out(size);
  for (int k = 0; k < size; ++k) {
    double sum = 0.0;
    for (int n = 0; n < size; ++n) sum += in[n] * std::cos(pi / size * (n + 0.5) * (k + 0.5));
    out[k] = sum / size;
  }
  return out;
}

}  // namespace

TEST(Imdct, MatchesTheDirectFormula) {
  // The long window, and the smallest length the row split serves.
  for (int length : {256, 2048}) {
    CImdct imdct(length);
    const std::vector<float> in = random_signal(length / 2, length, 1000.0f);
    std::vector<float> c(length / 2), out(length);
    // dct4 works on the length/2 coefficients, and unfold spreads that half-length result over the
    // full length output.
    imdct.dct4(in.data(), c.data());
    CImdct::unfold(c.data(), length / 2, out.data());
    EXPECT_LT(relative_error(out, direct_imdct(in, length)), 2e-6) << "length " << length;
  }
}

TEST(LaneDct4, EveryLaneMatchesTheDirectFormula) {
  // Short windows (128) and the SBR banks (32, 64).
  for (int size : {32, 64, 128}) {
    LaneDct4 dct(size);
    // The lanes' signals are stored one after another, so lane j's sample n is in[j*size + n].
    const std::vector<float> in = random_signal(size * simd::lanes, size, 1000.0f);
    std::unique_ptr<simd::f8[]> lanes(new simd::f8[size]);
    // Transposes into slot-major order, where lanes[n] holds sample n of every lane.
    for (int n = 0; n < size; ++n)
      for (int lane = 0; lane < simd::lanes; ++lane) lanes[n][lane] = in[lane * size + n];
    // The same pointer is passed as input and output, so the transform is run in place.
    dct.transform(lanes.get(), lanes.get());
    for (int lane = 0; lane < simd::lanes; ++lane) {
      std::vector<float> out(size);
      for (int k = 0; k < size; ++k) out[k] = lanes[k][lane];
      EXPECT_LT(relative_error(out, direct_dct4(in.data() + lane * size, size)), 2e-6)
          << "size " << size << " lane " << lane;
    }
  }
}

TEST(Windows, SlopesFollowTheirFormulasAndReconstruct) {
  for (bool short_window : {false, true}) {
    // half is the slope length: 1024 for long windows and 128 for short ones.
    const int half = short_window ? 128 : 1024;
    const float* sine = window_slope(sine_window_shape, short_window);
    const float* kbd = window_slope(kbd_window_shape, short_window);
    for (int n = 0; n < half; ++n) {
      // The sine slope at n is sin(pi/(2*half) * (n + 0.5)); with half 128, n 0 gives sin(pi/512).
      EXPECT_NEAR(sine[n], std::sin(pi / (2 * half) * (n + 0.5)), 1e-7);
      // Princen-Bradley: the overlapping halves square-sum to one.
      EXPECT_NEAR(kbd[n] * kbd[n] + kbd[half - 1 - n] * kbd[half - 1 - n], 1.0, 1e-6);
      if (n > 0) {
        // The KBD slope must never fall as n grows.
        EXPECT_GE(kbd[n], kbd[n - 1]);
      }
    }
    // The KBD slope starts far lower than the sine slope (alpha 4 long, 6 short).
    EXPECT_LT(kbd[0], short_window ? 1e-4 : 1e-3);
  }
}

namespace {

// One frame of the test sequence: the window sequence and the window shape passed to window_slope.
struct Frame {
  int sequence;
  int shape;
};

// Analysis window of a frame, as the encoder side would apply it.
std::vector<double> analysis_window(const Frame& f, int previous_shape, int short_window_index) {
  // A short block is 256 samples. Its rise uses the previous frame's shape only for the first of
  // the eight blocks; later blocks and every fall use the frame's own shape.
  if (f.sequence == EIGHT_SHORT_SEQUENCE) {
    const float* rise = window_slope(short_window_index == 0 ? previous_shape : f.shape, true);
    const float* fall = window_slope(f.shape, true);
    std::vector<double> w(256);
    for (int n = 0; n < 128; ++n) {
      w[n] = rise[n];
      w[128 + n] = fall[127 - n];
    }
    return w;
  }
  std::vector<double> w(2048, 0.0);
  // A stop window is zero up to 448, rises along the short slope over 448 to 575, then stays at
  // one to 1023. Here 448 is (1024 - 128) / 2.
  if (f.sequence == LONG_STOP_SEQUENCE) {
    const float* rise = window_slope(previous_shape, true);
    for (int n = 0; n < 128; ++n) w[448 + n] = rise[n];
    for (int n = 576; n < 1024; ++n) w[n] = 1.0;
  } else {
    const float* rise = window_slope(previous_shape, false);
    for (int n = 0; n < 1024; ++n) w[n] = rise[n];
  }
  // A start window mirrors this: ones over 1024 to 1471, the short fall over 1472 to 1599, and
  // zeros after.
  if (f.sequence == LONG_START_SEQUENCE) {
    const float* fall = window_slope(f.shape, true);
    for (int n = 1024; n < 1472; ++n) w[n] = 1.0;
    for (int n = 0; n < 128; ++n) w[1472 + n] = fall[127 - n];
  } else {
    const float* fall = window_slope(f.shape, false);
    for (int n = 0; n < 1024; ++n) w[1024 + n] = fall[1023 - n];
  }
  return w;
}

}  // namespace

TEST(FilterBank, EverySequenceAndShapeChangeReconstructsTheSignal) {
  // Frame i covers input samples [1024 (i - 1), 1024 (i + 1)); output of frame i is the input
  // delayed by one frame.
  const std::vector<Frame> frames = {
      {ONLY_LONG_SEQUENCE, 0}, {ONLY_LONG_SEQUENCE, 1}, {LONG_START_SEQUENCE, 1}, {EIGHT_SHORT_SEQUENCE, 0},
      {EIGHT_SHORT_SEQUENCE, 1}, {LONG_STOP_SEQUENCE, 0}, {LONG_START_SEQUENCE, 0}, {LONG_STOP_SEQUENCE, 1},
      {ONLY_LONG_SEQUENCE, 1}, {ONLY_LONG_SEQUENCE, 0}};
  const int count = static_cast<int>(frames.size());
  const std::vector<float> signal = random_signal(1024 * (count + 1), 7, 20000.0f);
  // Samples outside the signal read as zero, so frame 0's first half sees silence.
  auto sample = [&](int i) { return i >= 0 && i < static_cast<int>(signal.size()) ? signal[i] : 0.0f; };

  CFilterBank bank;
  std::vector<float> overlap(1024, 0.0f), out(1024);
  int previous_shape = 0;
  for (int i = 0; i < count; ++i) {
    const Frame& f = frames[i];
    // Frame i starts at 1024(i-1); frame 0 starts at -1024.
    const int origin = 1024 * (i - 1);
    std::vector<float> spectrum(1024);
    if (f.sequence == EIGHT_SHORT_SEQUENCE) {
      for (int w = 0; w < 8; ++w) {
        const std::vector<double> win = analysis_window(f, previous_shape, w);
        std::vector<double> block(256);
        // The eight short blocks start at origin+448+128w, so together they cover samples 448 to
        // 1599 of the frame.
        for (int n = 0; n < 256; ++n) block[n] = win[n] * sample(origin + 448 + 128 * w + n);
        const std::vector<float> c = direct_mdct(block);
        std::copy(c.begin(), c.end(), spectrum.begin() + 128 * w);
      }
    } else {
      const std::vector<double> win = analysis_window(f, previous_shape, 0);
      std::vector<double> block(2048);
      for (int n = 0; n < 2048; ++n) block[n] = win[n] * sample(origin + n);
      spectrum = direct_mdct(block);
    }
    // The previous shape is passed before it is replaced, since the rising half of the window
    // depends on it; overlap carries the second half to the next call.
    bank.synthesize(spectrum.data(), f.sequence, f.shape, previous_shape, overlap.data(), out.data());
    previous_shape = f.shape;
    if (i == 0) continue;  // the first frame overlaps with nothing
    double worst = 0.0;
    // out must match the frame's first 1024 input samples, the one-frame delay, to within 0.05 on
    // a signal of amplitude 20000.
    for (int n = 0; n < 1024; ++n) worst = std::max(worst, std::fabs(out[n] - static_cast<double>(sample(origin + n))));
    EXPECT_LT(worst, 0.05) << "frame " << i << " sequence " << f.sequence;
  }
}
