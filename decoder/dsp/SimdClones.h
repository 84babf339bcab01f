// Hot kernels are built twice, for AVX2 and for the baseline, and the loader picks the one the
// processor runs. Only GCC resolves such clones across translation units reliably, and the
// sanitizer runtimes are not ready yet when the loader calls the clone resolvers.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) \
    && !defined(__SANITIZE_ADDRESS__)
#define MELIORA_SIMD_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define MELIORA_SIMD_CLONES
#endif
