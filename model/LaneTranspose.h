// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every bit of the 32-bit sample words as a lane of its own, one bit a sample: the words of a
// stretch are read once for all 32 lanes instead of once for each. Pure function on
// caller-owned memory; any thread, no lock.

#include <cstdint>

// How the lanes are gathered: a loop any processor runs, or AVX2's byte shuffles and sign-bit
// masks, which take 32 words a step.
enum class LaneKernel : uint8_t { Portable, Avx2 };
// The fastest kernel this processor runs.
LaneKernel BestLaneKernel();
// Whether this processor runs kernel.
bool RunsLaneKernel(LaneKernel kernel);

// For blocks first..first + blocks - 1 of 64 little-endian words each: bit i of lanes[k][b] is
// bit k of word 64 b + i, for every k in 0..31 whose lanes[k] is not null. kernel must be one
// the processor runs.
void TransposeLanes(const uint8_t* words, int32_t first, int32_t blocks, uint64_t* const lanes[32],
                    LaneKernel kernel = BestLaneKernel());
