#include <gtest/gtest.h>

#include <bit>
#include <numbers>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "dsp/InverseQuantizer.h"
#include "dsp/MainPredictor.h"
#include "dsp/NoiseGenerator.h"
#include "dsp/StereoTools.h"
#include "dsp/TnsFilter.h"
#include "tables/BandTables.h"

using namespace meliora;

TEST(Tns, CoefficientsFollowTheQuantiser) {
  struct {
    int coef_res;
    int compress;
    unsigned raw;
    float parcor;
  } cases[] = {
      {0, 0, 1, 0.43388373f},   // 3 bits, q = 1
      {0, 0, 4, -0.98480775f},  // 3 bits, 100 = -4
      {0, 0, 0, 0.0f},
      {1, 0, 7, float(std::sin(7 / (7.5 / (std::numbers::pi / 2))))},   // 4 bits, largest positive
      {1, 1, 4, float(std::sin(-4 / (8.5 / (std::numbers::pi / 2))))},  // 4 bits compressed to 3: 100 = -4
  };
  for (const auto& c : cases) EXPECT_NEAR(tns_parcor(c.coef_res, c.compress, c.raw), c.parcor, 1e-6) << c.raw;
}

TEST(Tns, StepUpRecursionAndAllPoleFilter) {
  // Two reflection coefficients k1, k2 give a = {1, k1 + k2 k1, k2}.
  const uint8_t raw[2] = {1, 4};
  float lpc[3];
  tns_lpc(0, 0, raw, 2, lpc);
  const float k1 = tns_parcor(0, 0, 1), k2 = tns_parcor(0, 0, 4);
  EXPECT_FLOAT_EQ(lpc[0], 1.0f);
  EXPECT_NEAR(lpc[1], k1 + k2 * k1, 1e-6);
  EXPECT_NEAR(lpc[2], k2, 1e-6);

  // An impulse through 1 / (1 + 0.5 z^-1), upwards and downwards.
  const float half[2] = {1.0f, 0.5f};
  std::vector<float> up = {1, 0, 0, 0}, down = {0, 0, 0, 1};
  tns_filter(up.data(), 4, false, half, 1);
  tns_filter(down.data(), 4, true, half, 1);
  EXPECT_EQ(up, (std::vector<float>{1, -0.5f, 0.25f, -0.125f}));
  EXPECT_EQ(down, (std::vector<float>{-0.125f, 0.25f, -0.5f, 1}));
}

TEST(Tns, FilterMatchesTheDirectRecursionForEveryOrder) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f), coefficient(-0.9f, 0.9f);
  for (int order = 1; order <= tns_max_coefficients; ++order) {
    for (bool downward : {false, true}) {
      const int count = 1 + static_cast<int>(rng() % 300);
      std::vector<float> lpc(order + 1), x(count);
      for (float& a : lpc) a = coefficient(rng);
      for (float& v : x) v = value(rng);
      // y[n] = x[n] - sum_i a[i] y[n - i], the past outputs in a shifted list, newest first.
      std::vector<float> expected = x, state(order, 0.0f);
      for (int n = 0; n < count; ++n) {
        float& line = expected[downward ? count - 1 - n : n];
        float y = line;
        for (int i = 0; i < order; ++i) y -= lpc[i + 1] * state[i];
        state.insert(state.begin(), y);
        state.pop_back();
        line = y;
      }
      tns_filter(x.data(), count, downward, lpc.data(), order);
      EXPECT_EQ(x, expected) << "order " << order << (downward ? " downward" : " upward");
    }
  }
}

TEST(Tns, FiltersCoverTheirBandsCappedAtTheLimit) {
  const uint16_t offsets[] = {0, 4, 8, 12, 16};  // four bands of four lines
  const uint8_t coef[1] = {1};
  struct {
    int band_limit;
    int length;
    int first_line;  // first line changed by an impulse at every line
    int end_line;
  } cases[] = {
      {4, 2, 8, 16},  // top two bands
      {3, 2, 8, 12},  // capped at band 3
      {4, 9, 0, 16},  // length beyond the bottom
      {1, 2, 0, 0},   // nothing below the limit
  };
  for (const auto& c : cases) {
    std::vector<float> spec(16, 1.0f);
    const TnsFilterParams filt{c.length, 1, 0, 0, coef};
    tns_apply_window(spec.data(), offsets, 4, c.band_limit, 20, 0, &filt, 1);
    for (int n = 0; n < 16; ++n) {
      const bool inside = n >= c.first_line && n < c.end_line;
      const bool changed = spec[n] != 1.0f;
      // Inside, the first line of the range keeps its value and all later ones change.
      EXPECT_EQ(changed, inside && n > c.first_line) << "limit " << c.band_limit << " line " << n;
    }
  }
}

TEST(Prediction, LearnsASteadyToneAndRoundsItsState) {
  PredictorState s;
  predictor_reset(s);
  EXPECT_EQ(predictor_estimate(s), 0.0f);
  double error = 0.0, energy = 0.0;
  for (int frame = 0; frame < 200; ++frame) {
    const float x = 1000.0f * std::cos(0.3f * frame);
    const float estimate = predictor_estimate(s);
    EXPECT_EQ(std::bit_cast<uint32_t>(estimate) & 0xFFFFu, 0u);
    if (frame >= 100) {
      error += (x - estimate) * (x - estimate);
      energy += x * x;
    }
    predictor_update(s, x);
    for (float v : {s.r0, s.r1, s.cor0, s.cor1, s.var0, s.var1}) EXPECT_EQ(std::bit_cast<uint32_t>(v) & 0xFFFFu, 0u);
  }
  EXPECT_LT(error / energy, 0.05) << error / energy;  // order two follows one sinusoid closely
}

TEST(Prediction, ResetGroupsAndBandRange) {
  std::vector<PredictorState> states(max_predictors);
  for (auto& s : states) s = PredictorState{1, 1, 1, 1, 2, 2};
  predictor_reset_group(states.data(), 2);
  for (int i = 0; i < max_predictors; ++i) EXPECT_EQ(states[i].r0 == 0.0f, i % 30 == 1) << i;
  predictor_reset_group(states.data(), 0);   // outside 1..30: no effect
  predictor_reset_group(states.data(), 31);
  EXPECT_EQ(states[0].r0, 1.0f);

  predictor_reset_all(states.data());
  const uint16_t* offsets = swb_offsets(4, false);
  std::vector<float> spec(1024, 100.0f);
  const std::vector<uint8_t> used(41, 1);
  main_prediction(spec.data(), states.data(), offsets, 2, true, used.data());
  for (int k = 0; k < offsets[2]; ++k) EXPECT_NE(states[k].r0, 0.0f) << k;  // updated below band 2
  EXPECT_EQ(states[offsets[2]].r0, 0.0f);                           // untouched above
  EXPECT_EQ(spec[0], 100.0f);  // a fresh predictor predicts zero
}

TEST(NoiseSubstitution, GeneratorStaysInOneToTwoAndScalesBandEnergy) {
  const uint32_t saved = noise_generator_state();
  uint32_t s = noise_generator_initial_state;
  for (int i = 0; i < 100000; ++i) {
    s = noise_generator_step(s);
    const float f = std::bit_cast<float>(s);
    ASSERT_GE(f, 1.0f);
    ASSERT_LT(f, 2.0f);
  }
  for (int energy : {0, 40, 100}) {
    set_noise_generator_state(noise_generator_initial_state);
    std::vector<float> band(1024);
    pns_fill_band(band.data(), 1024, energy);
    const double e = std::inner_product(band.begin(), band.end(), band.begin(), 0.0);
    EXPECT_NEAR(10 * std::log10(e / std::exp2(energy / 2.0)), 0.0, 0.5) << energy;
    // The same starting state gives the same noise (pairs rely on it).
    set_noise_generator_state(noise_generator_initial_state);
    std::vector<float> again(1024);
    pns_fill_band(again.data(), 1024, energy);
    EXPECT_EQ(band, again);
  }
  // Energies outside 0..255 are limited.
  set_noise_generator_state(noise_generator_initial_state);
  float low[4], clamped[4];
  pns_fill_band(low, 4, -20);
  set_noise_generator_state(noise_generator_initial_state);
  pns_fill_band(clamped, 4, 0);
  EXPECT_EQ(std::vector<float>(low, low + 4), std::vector<float>(clamped, clamped + 4));
  set_noise_generator_state(saved);
}

TEST(InverseQuantization, PowerFourThirdsTimesGain) {
  struct {
    int q;
    int sf;
    double expected;
  } cases[] = {{0, 100, 0.0}, {1, 100, 1.0}, {-1, 100, -1.0}, {8, 100, 16.0}, {-8, 104, -32.0},
               {8191, 100, std::pow(8191.0, 4.0 / 3.0)}, {8206, 96, std::pow(8206.0, 4.0 / 3.0) / 2},
               {27, 0, 81.0 * std::exp2(-25.0)}, {1, 255, std::exp2(155 / 4.0)}};
  for (const auto& c : cases) {
    float out = 0.0f;
    const int32_t q = c.q;
    inverse_quantize(&q, &out, 1, c.sf);
    EXPECT_NEAR(out, c.expected, std::fabs(c.expected) * 1e-6) << c.q << " sf " << c.sf;
  }
}

TEST(InverseQuantization, VectorFormMatchesTheScalarOneForEveryBandWidth) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> small(-20, 20), escaped(-8191, 8191), pulsed(8192, 8260), sf(0, 255);
  for (int width = 4; width <= 96; width += 4) {
    std::vector<int32_t> q(width);
    for (int i = 0; i < width; ++i) q[i] = i % 5 == 0 ? escaped(rng) : small(rng);
    if (width % 12 == 0) q[width / 2] = (width % 24 ? 1 : -1) * pulsed(rng);
    std::vector<float> fast(width), scalar(width);
    const int scalefactor = sf(rng);
    inverse_quantize(q.data(), fast.data(), width, scalefactor);
    inverse_quantize_scalar(q.data(), scalar.data(), width, scalefactor);
    EXPECT_EQ(fast, scalar) << "width " << width;
  }
}

TEST(Stereo, MidSideAndIntensity) {
  float l[2] = {3, 1}, r[2] = {1, -1};
  ms_stereo(l, r, 2);
  EXPECT_EQ(std::vector<float>(l, l + 2), (std::vector<float>{4, 0}));
  EXPECT_EQ(std::vector<float>(r, r + 2), (std::vector<float>{2, 2}));
  EXPECT_FLOAT_EQ(intensity_gain(4), 0.5f);
  EXPECT_FLOAT_EQ(intensity_gain(-8), 4.0f);
  EXPECT_FLOAT_EQ(intensity_gain(500), intensity_gain(100));
  float right[2];
  intensity_stereo(l, right, 2, -0.5f);
  EXPECT_EQ(std::vector<float>(right, right + 2), (std::vector<float>{-2, 0}));
}
