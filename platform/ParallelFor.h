// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spreads independent pieces of work over the machine's cores: a capture's signals are
// extracted side by side instead of one after another. The calling thread takes part and the
// call returns when every index has run. One process-wide set of threads serves every caller;
// a call made while another is using them (or from inside a body) runs on the caller alone, so
// any thread may call. Bodies must not throw.

#include <cstddef>
#include <functional>

// Runs body(i) once for every i in [0, count), in no particular order.
void ParallelFor(size_t count, const std::function<void(size_t)>& body);

// How many threads ParallelFor runs bodies on at most, the caller included.
size_t ParallelWidth();
