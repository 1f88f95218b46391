// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a trace is drawn from: runs of equal values laid out along the trace, handed left to
// right by one of two walks with one signature, to the one painter of each kind of row
// (view/TracePaint.h). The walk over the change summary (view/ChangeWalk.h) must hand over the
// runs a walk over every sample would: the tests keep that walk as their reference.
// Plain data; user-interface thread only, as the signal the walks read.

#include <cstdint>

// A bus row's or a lane's run over the samples first..last under a mask, drawn from x = left
// with step units per sample (-k: k samples per unit). A run ends in each column of the trace
// that holds an end, that is, a sample whose masked value differs from the one before it, or
// the last sample; it starts where the run before it ended (the first one at left), so the
// first may be 0 units wide. Ends beyond the first in one column close runs 0 units wide, which
// draw nothing: no walk hands those over.
struct TraceRun {
    int32_t start = 0;
    int32_t end = 0;
    // The masked value the run holds, and the masked value of the sample that ends it (the
    // same as value where the trace ends without a change).
    uint32_t value = 0;
    uint32_t after = 0;
    // Whether value and after are given. They always are for a run wider than 1 unit; a run of
    // at most 1 unit into a column dense with changes may come without them, as it is drawn in
    // the line colour whatever it holds.
    bool valued = true;

    friend bool operator==(const TraceRun&, const TraceRun&) = default;
};

// An analog curve's run: one sample's slot from start to end at a positive step, the y of its
// value in yLast; or, at step -k, one column x = start (end = start + 1) of k samples, the y
// of their values from yMin to yMax and of the last of them in yLast. Only whole columns are
// handed over: a last group short of k values is left out.
struct AnalogRun {
    int32_t start = 0;
    int32_t end = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;
    int32_t yLast = 0;

    friend bool operator==(const AnalogRun&, const AnalogRun&) = default;
};
