// Processor features for kernels written with intrinsics, which the compiler cannot clone.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MELIORA_X86_KERNELS 1
#endif

namespace meliora {

// True where the AVX2 forms of the kernels may run.
inline bool cpu_has_avx2() {
#ifdef MELIORA_X86_KERNELS
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

}  // namespace meliora
