// Eight floats as one vector, in the compiler's generic vector type: the AVX2 clone of a kernel
// keeps each in one register, the baseline clone in two SSE registers. Vectors only pass by
// reference, so no function has a vector in its calling convention.
#pragma once

#include <cstdint>

namespace meliora::simd {

typedef float f8 __attribute__((vector_size(32)));
typedef float f4 __attribute__((vector_size(16)));
typedef double d4 __attribute__((vector_size(32)));
typedef int32_t i8 __attribute__((vector_size(32)));
// The same vector at any float's address.
typedef float f8_unaligned __attribute__((vector_size(32), aligned(4), may_alias));
typedef float f4_unaligned __attribute__((vector_size(16), aligned(4), may_alias));

constexpr int lanes = 8;

[[gnu::always_inline]] inline void load(f8& v, const float* p) { v = *reinterpret_cast<const f8_unaligned*>(p); }
[[gnu::always_inline]] inline void store(float* p, const f8& v) { *reinterpret_cast<f8_unaligned*>(p) = v; }

// Lanes of a and b picked by constant indices (0-7 from a, 8-15 from b); as many lanes as
// indices.
#define MELIORA_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)

// Rows become columns: r[i] lane j moves to r[j] lane i.
[[gnu::always_inline]] inline void transpose(f8 (&r)[8]) {
  f8 t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = MELIORA_SHUFFLE(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = MELIORA_SHUFFLE(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = MELIORA_SHUFFLE(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = MELIORA_SHUFFLE(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = MELIORA_SHUFFLE(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = MELIORA_SHUFFLE(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int j = 0; j < 4; ++j) {
    r[j] = MELIORA_SHUFFLE(u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    r[j + 4] = MELIORA_SHUFFLE(u[j], u[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// The same for four rows of four doubles (or of four complex floats, moved as doubles).
[[gnu::always_inline]] inline void transpose(d4 (&r)[4]) {
  const d4 t0 = MELIORA_SHUFFLE(r[0], r[1], 0, 4, 2, 6), t1 = MELIORA_SHUFFLE(r[0], r[1], 1, 5, 3, 7);
  const d4 t2 = MELIORA_SHUFFLE(r[2], r[3], 0, 4, 2, 6), t3 = MELIORA_SHUFFLE(r[2], r[3], 1, 5, 3, 7);
  r[0] = MELIORA_SHUFFLE(t0, t2, 0, 1, 4, 5);
  r[1] = MELIORA_SHUFFLE(t1, t3, 0, 1, 4, 5);
  r[2] = MELIORA_SHUFFLE(t0, t2, 2, 3, 6, 7);
  r[3] = MELIORA_SHUFFLE(t1, t3, 2, 3, 6, 7);
}

// The lanes in reverse order.
[[gnu::always_inline]] inline void reverse(f8& v) { v = MELIORA_SHUFFLE(v, v, 7, 6, 5, 4, 3, 2, 1, 0); }

}  // namespace meliora::simd
