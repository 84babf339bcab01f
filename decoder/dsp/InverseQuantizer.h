// Inverse quantisation sign(q)|q|^(4/3) and the scale factor gain 2^((sf - 100)/4).
#pragma once

#include <cstdint>

namespace meliora {

constexpr int scalefactor_offset = 100;

float inverse_quantize_value(int q);
float scalefactor_gain(int scalefactor);  // scalefactor 0..255

// out[i] = sign(q[i]) |q[i]|^(4/3) * 2^((scalefactor - 100)/4), with AVX2 where the processor
// has it; the same values as inverse_quantize_scalar.
void inverse_quantize(const int32_t* q, float* out, int count, int scalefactor);
void inverse_quantize_scalar(const int32_t* q, float* out, int count, int scalefactor);

}  // namespace meliora
