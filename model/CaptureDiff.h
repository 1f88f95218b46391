// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a signal's values in one capture differ from its values in another: the runs of samples
// [start, end) at which they differ, in order, adjacent runs joined. The tail that one capture
// has and the other lacks counts as different. Stretches where neither capture changes are
// answered from the change summaries at once; only where they change are values compared, a
// block at a time. Computed once per pair of captures, never while painting.
// Any thread, on values no one writes meanwhile.

#include "model/ChangeIndex.h"

#include <cstdint>
#include <vector>

struct SampleRun {
    int32_t start = 0;
    int32_t end = 0; // past the last sample
    friend bool operator==(const SampleRun&, const SampleRun&) = default;
};

// One side of a comparison: the values and their summary.
struct ValuesWithSummary {
    SignalValues values;
    const CChangeIndex* changes = nullptr;
};

std::vector<SampleRun> DifferingRuns(const ValuesWithSummary& a, const ValuesWithSummary& b);

// The first run of runs that ends after sample (the one holding it or the next), or null.
const SampleRun* RunAtOrAfter(const std::vector<SampleRun>& runs, int32_t sample);
