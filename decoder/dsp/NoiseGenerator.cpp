/*
 * Perceptual noise substitution fills bands with pseudo-random noise from a single state shared by
 * the whole library. Each band continues the sequence where the previous band stopped.
 */
#include "dsp/NoiseGenerator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>

namespace meliora {

namespace {

std::atomic<uint32_t> generator_state{noise_generator_initial_state};

// The mean is subtracted from each generated float before it is scaled.
constexpr float noise_mean = 1.4998753f;
constexpr float noise_normalisation = 3.462968f;

const float* noise_gains() {
  static const auto table = [] {
    std::array<float, 256> gains{};
    for (int i = 0; i < 256; ++i) gains[i] = static_cast<float>(std::exp2(i / 4.0));
    return gains;
  }();
  return table.data();
}

}  // namespace

uint32_t noise_generator_state() { return generator_state.load(std::memory_order_relaxed); }

void set_noise_generator_state(uint32_t state) { generator_state.store(state, std::memory_order_relaxed); }

uint32_t noise_generator_step(uint32_t state) {
  // The top nine bits (sign and exponent) are kept. Since both XOR masks lie below bit 23, each
  // step leaves those bits unchanged.
  const uint32_t shifted = (state & 0xFF800000u) | ((state & 0x007FFFFFu) >> 1);
  return shifted ^ ((shifted & 0x800u) ? 0x50B779u : 0x2CA2B6u);
}

void pns_fill_band(float* coef, int width, int energy) {
  if (width <= 0) return;
  // Energy is clamped to 0..255, and the factor falls as the width grows: a width of 16 divides by
  // 4.
  const float scale = noise_gains()[std::clamp(energy, 0, 255)] * noise_normalisation /
                      std::sqrt(static_cast<float>(width));
  uint32_t state = noise_generator_state();
  for (int i = 0; i < width; ++i) {
    state = noise_generator_step(state);
    coef[i] = (std::bit_cast<float>(state) - noise_mean) * scale;
  }
  // Storing the advanced state lets the next band continue the sequence.
  set_noise_generator_state(state);
}

}  // namespace meliora
