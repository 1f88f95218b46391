// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The extraction's hot loops: one pass of shift and mask over 32-bit words, no branches.
// Pure functions on caller-owned memory; any thread, no lock.

#include "model/SignalValues.h"

#include <cstdint>

// out[i] = (little-endian word i of words >> shift) & mask, for i below n.
// shift must lie in 0..31; the caller turns a field outside the word into mask 0.
void ExtractField(const uint8_t* words, uint32_t* out, int32_t n, int32_t shift, uint32_t mask);

// ExtractField of the samples first..end - 1 of n (first a multiple of CChangeIndex::kBlock,
// end a multiple of it or n) into a value store at packing, which must keep every value under
// mask and has room for n values, and in the same pass the nodes of a change summary's lowest
// level: for each block of CChangeIndex::kBlock values (the last may be short) the OR of each
// value XOR the one before it (the first value has none), the lowest and the highest value,
// exactly as CChangeIndex::Build finds them. One read of the words and one write of each
// value: the summary costs registers, not a second pass over memory. Stretches of one capture
// may be taken on several threads at once. A null store takes the nodes alone; null nodes
// (changes, lo and hi) the values alone.
void ExtractFieldPackedRange(const uint8_t* words, uint64_t* store, value_store::Packing packing,
                             int32_t n, int32_t first, int32_t end, int32_t shift, uint32_t mask,
                             uint32_t* changes, uint32_t* lo, uint32_t* hi);

// out[i] = (in[i] >> shift) & mask for values already in host order; in may equal out.
void ShiftMaskValues(const uint32_t* in, uint32_t* out, int32_t n, int32_t shift, uint32_t mask);

// A bit field that starts outside the 32-bit word has no bits in it: shifting by such an
// amount is undefined in C++, so the field is read as 0 instead (shift 0, mask 0).
inline void ClampField(int32_t& shift, uint32_t& mask) {
    if (shift < 0 || shift > 31) {
        shift = 0;
        mask = 0;
    }
}
