// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Linked into a test program, this refuses (with std::bad_alloc) every allocation through
// operator new of more than AllocationLimit bytes. Memory overcommit lets a huge allocation
// succeed without touching the memory, so a test of code that must never allocate on a
// file's word, or must stream instead of building a field in memory, needs this to fail when
// that code does allocate. Any thread.

#include <cstddef>

inline constexpr size_t AllocationLimit = size_t{64} << 20;

// How many allocations were refused so far.
size_t RefusedAllocations();
