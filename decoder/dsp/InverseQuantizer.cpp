/*
 * Inverse quantisation turns each quantised value q into sign(q)|q|^(4/3) times a scale factor
 * gain of 2^((sf - 100)/4). Both factors come from lookup tables that are built once, on first
 * use. Magnitudes past the end of the power table are computed with std::pow instead.
 * inverse_quantize runs the AVX2 kernel when it is compiled in and the processor reports AVX2, and
 * the scalar loop otherwise. The kernel hands any group holding an out-of-range value back to the
 * scalar loop.
 */
#include "dsp/InverseQuantizer.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "dsp/CpuFeatures.h"

#ifdef MELIORA_X86_KERNELS
#include <immintrin.h>
#endif

namespace meliora {

namespace {

constexpr int table_size = 8192;  // a power of two: the vector form tests the bits above it

struct Tables {
  std::array<float, table_size> pow43;
  // The gain is indexed by scalefactor masked to 0..255: sf 100 gives 2^0 = 1, and sf 104 gives 2.
  std::array<float, 256> gain;
  Tables() {
    for (int i = 0; i < table_size; ++i) pow43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
    for (int sf = 0; sf < 256; ++sf) gain[sf] = static_cast<float>(std::exp2((sf - scalefactor_offset) / 4.0));
  }
};

// A function-local static is built once, on the first call, and the language makes that first
// construction thread-safe.
const Tables& tables() {
  static const Tables t;
  return t;
}

#ifdef MELIORA_X86_KERNELS
// Eight (then four) table entries per gather; a group with a value beyond the table, which only
// pulse data can make, goes the scalar way.
[[gnu::target("avx2")]] void inverse_quantize_avx2(const int32_t* q, float* out, int count, int scalefactor) {
  const Tables& t = tables();
  // The mask keeps the index inside the table, so scalefactor 256 reads gain[0] and -1 reads
  // gain[255].
  const float g = t.gain[static_cast<unsigned>(scalefactor) & 255u];
  const __m256 gain8 = _mm256_set1_ps(g);
  // ~8191 sets every bit from bit 13 up, so testz finds a group holding a magnitude of 8192 or
  // more (8200 has bit 13 set).
  const __m256i beyond8 = _mm256_set1_epi32(~(table_size - 1));
  const __m256i sign8 = _mm256_set1_epi32(INT32_MIN);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
    // The absolute value of INT32_MIN keeps bit 31 set, so a group containing it also takes the
    // scalar path.
    const __m256i magnitude = _mm256_abs_epi32(v);
    if (!_mm256_testz_si256(magnitude, beyond8)) {
      inverse_quantize_scalar(q + i, out + i, 8, scalefactor);
      continue;
    }
    // Scale 4 makes each magnitude an element index into the float table.
    const __m256 p = _mm256_i32gather_ps(t.pow43.data(), magnitude, 4);
    // Table entries are never negative, so XOR with q's sign bit negates exactly the lanes whose q
    // is negative: q = -3 gives -(3^(4/3)).
    const __m256 signed_p = _mm256_xor_ps(p, _mm256_castsi256_ps(_mm256_and_si256(v, sign8)));
    _mm256_storeu_ps(out + i, _mm256_mul_ps(signed_p, gain8));
  }
  const __m128 gain4 = _mm_set1_ps(g);
  const __m128i beyond4 = _mm_set1_epi32(~(table_size - 1));
  const __m128i sign4 = _mm_set1_epi32(INT32_MIN);
  // Fewer than eight values are left after the wide loop, so this loop runs at most once.
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
    const __m128i magnitude = _mm_abs_epi32(v);
    if (!_mm_testz_si128(magnitude, beyond4)) {
      inverse_quantize_scalar(q + i, out + i, 4, scalefactor);
      continue;
    }
    const __m128 p = _mm_i32gather_ps(t.pow43.data(), magnitude, 4);
    const __m128 signed_p = _mm_xor_ps(p, _mm_castsi128_ps(_mm_and_si128(v, sign4)));
    _mm_storeu_ps(out + i, _mm_mul_ps(signed_p, gain4));
  }
  // At most three values remain here.
  if (i < count) inverse_quantize_scalar(q + i, out + i, count - i, scalefactor);
}
#endif

}  // namespace

float inverse_quantize_value(int q) {
  const int magnitude = std::abs(q);
  // Pulses may lift an escaped 8191 a little above the table.
  const float v = magnitude < table_size ? tables().pow43[magnitude]
                                          : static_cast<float>(std::pow(static_cast<double>(magnitude), 4.0 / 3.0));
  return q < 0 ? -v : v;
}

// Same masking as the kernels, so every entry point reads the same gain.
float scalefactor_gain(int scalefactor) { return tables().gain[static_cast<unsigned>(scalefactor) & 255u]; }

void inverse_quantize_scalar(const int32_t* q, float* __restrict out, int count, int scalefactor) {
  const Tables& t = tables();
  const float g = t.gain[static_cast<unsigned>(scalefactor) & 255u];
  // Restrict: stores to out cannot change the table, so its loads need not wait for them.
  const float* __restrict pow43 = t.pow43.data();
  for (int i = 0; i < count; ++i) {
    const int32_t v = q[i];
    const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
    // The fallback computes the same power as the table would, so values from 8192 up differ from
    // table values only in how they are computed.
    const float p = magnitude < table_size ? pow43[magnitude] : inverse_quantize_value(static_cast<int>(magnitude));
    out[i] = (v < 0 ? -p : p) * g;
  }
}

void inverse_quantize(const int32_t* q, float* out, int count, int scalefactor) {
#ifdef MELIORA_X86_KERNELS
  // The processor check runs on every call.
  if (cpu_has_avx2()) {
    inverse_quantize_avx2(q, out, count, scalefactor);
    return;
  }
#endif
  inverse_quantize_scalar(q, out, count, scalefactor);
}

}  // namespace meliora
