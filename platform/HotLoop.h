// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hot loops (extraction, the receive copy) get an AVX2 clone beside the baseline, picked
// when the program is loaded. Only plain g++ builds get them: clang's clones do not link into
// our static libraries, and the clone resolver runs before a sanitizer runtime is set up.

#if defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) &&                   \
    !defined(__SANITIZE_ADDRESS__)
#define KORVANE_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define KORVANE_AVX2_CLONE
#endif

// Keeps g++ from turning a copy loop back into a library call or `rep movsq`.
#if defined(__GNUC__) && !defined(__clang__)
#define KORVANE_KEEP_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define KORVANE_KEEP_LOOP
#endif
