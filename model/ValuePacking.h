// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The value store's writing side: 32-bit values narrowed to the packing a store keeps them
// at, in one vectorised pass. Pure functions on caller-owned memory; any thread, no lock.

#include "model/SignalValues.h"

#include <cstdint>

// Writes values v[0..n) into the store's words as values at..at + n - 1 of packing. Every
// value must fit the packing; for bits at is a multiple of 64, and the bits of the last word
// past the values are cleared.
void PackValues(const uint32_t* v, int32_t n, uint64_t* store, value_store::Packing packing,
                int32_t at);

// The OR of n values: whose set bits say which packing keeps them all.
uint32_t WidestOf(const uint32_t* v, int32_t n);
