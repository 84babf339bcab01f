// The perceptual noise substitution generator: one 32-bit state for the whole library whose bit
// pattern always reads as a float in [1, 2).
#pragma once

#include <cstdint>

namespace meliora {

constexpr uint32_t noise_generator_initial_state = 0x3FE53259u;

uint32_t noise_generator_state();
void set_noise_generator_state(uint32_t state);

// One step of the generator from a given state.
uint32_t noise_generator_step(uint32_t state);

// Fills a band of width lines with noise of band energy 2^(energy/2); energy is limited to 0..255.
void pns_fill_band(float* coef, int width, int energy);

}  // namespace meliora
