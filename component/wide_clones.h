// Marks a loop function of the compute kernels that gains from the widest
// vectors: on x86-64 it gets an AVX-512 clone (x86-64-v4: F, BW, DQ, VL)
// and an AVX2 clone beside the baseline one, chosen at run time.
// GLARION_NO_VECTOR_CLONES builds the baseline loops alone; Clang (14)
// cannot clone function templates, so it builds the baseline alone too.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(GLARION_NO_VECTOR_CLONES)
#define GLARION_WIDE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define GLARION_WIDE_CLONES
#endif
