// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a whole buffer to a descriptor: a write may take only part of it or be interrupted by
// a signal, and both simply go on. Any thread; no shared state.

#include <cstddef>

// True when every byte was written; otherwise false with the system's error number in err.
bool WriteAll(int fd, const void* data, size_t size, int& err);
