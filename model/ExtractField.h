// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The extraction's hot loops: one pass of shift and mask over 32-bit words, no branches.
// Pure functions on caller-owned memory; any thread, no lock.

#include "model/SignalValues.h"

#include <cstdint>

// out[i] = (little-endian word i of words >> shift) & mask, for i below n.
// shift must lie in 0..31; the caller turns a field outside the word into mask 0.
void ExtractField(const uint8_t* words, uint32_t* out, int32_t n, int32_t shift, uint32_t mask);

// ExtractField, and in the same pass the nodes of a change summary's lowest level: for each
// block of CChangeIndex::kBlock values (the last may be short) the OR of each value XOR the one
// before it (the first value has none), the lowest and the highest value, exactly as
// CChangeIndex::Build finds them. One read of the words and one write of each value: the
// summary costs registers, not a second pass over memory.
void ExtractFieldSummarised(const uint8_t* words, uint32_t* out, int32_t n, int32_t shift,
                            uint32_t mask, uint32_t* changes, uint32_t* lo, uint32_t* hi);

// ExtractFieldSummarised into a value store at packing, which must keep every value under
// mask; the store has room for n values at it.
void ExtractFieldPacked(const uint8_t* words, uint64_t* store, value_store::Packing packing,
                        int32_t n, int32_t shift, uint32_t mask, uint32_t* changes, uint32_t* lo,
                        uint32_t* hi);

// ExtractFieldPacked for the samples first..end - 1 of n alone (first a multiple of
// CChangeIndex::kBlock, end a multiple of it or n), their nodes included: stretches of one
// capture may be taken on several threads at once. A null store takes the nodes alone.
void ExtractFieldPackedRange(const uint8_t* words, uint64_t* store, value_store::Packing packing,
                             int32_t n, int32_t first, int32_t end, int32_t shift, uint32_t mask,
                             uint32_t* changes, uint32_t* lo, uint32_t* hi);

// The nodes of blocks first..first + blocks - 1 (first >= 1) of a one-bit field from bit shift
// whose packed bits are already in store, each block compared with the word before it.
void LaneNodes(const uint8_t* words, const uint64_t* store, int32_t first, int32_t blocks,
               int32_t shift, uint32_t* changes, uint32_t* lo, uint32_t* hi);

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
