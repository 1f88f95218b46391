// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runs of a bus row, a lane and an analog curve found from the signal's change summary:
// instead of visiting every visible value the walks jump from change to change, and from one
// column of the trace to the next where many values share a column (the curve takes each
// column's value range from the summary), so that a paint costs about the same however many
// samples each unit shows. They hand over exactly the runs a walk over every sample would (the
// tests hold that walk and compare the two). The drawing entry points here paint what they
// hand over with the painters of view/TracePaint.h.
// User-interface thread only.

#include "model/ChangeIndex.h"
#include "model/Signal.h"
#include "view/AnalogScale.h"
#include "view/DC.h"
#include "view/TraceRuns.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace change_walk {
// The summary describes the values only when it was built from this many of them. A signal
// keeps it so (its writes reserve the summary's room before they count the values); should a
// store ever be written some other way, nothing is drawn from it rather than something wrong.
inline bool SummaryCurrent(const CSignal& signal) {
    return signal.Changes().Count() == signal.Count();
}

// Whether the y of the values lo..hi can lie anywhere but at the y of lo or of hi.
bool MappingBreaksWithin(const AnalogScale& scale, uint32_t lo, uint32_t hi);
} // namespace change_walk

// The walks end a run wherever a masked value differs from the one before it, and at the last
// visible sample. All the ends that fall into one column of the trace lie at the same x: only
// the first of them closes a run that is drawn, the others close runs 0 units wide. So each
// column that holds an end is visited once, and the run's values are read at the end that
// closes it. A run that ends in the column right after the one before it is 1 unit wide and
// is drawn without its values: the column is found from the nodes of the summary without
// reading them, which is what keeps dense stretches from touching the values' memory in every
// column. The step is never 0 (view/ViewGeometry.h).
template <class Sink>
void ChangeRuns(const CSignal& signal, int32_t first, int32_t last, int32_t left, int32_t step,
                uint32_t mask, Sink&& sink) {
    if (step == 0 || !change_walk::SummaryCurrent(signal)) {
        return;
    }
    const CChangeIndex& changes = signal.Changes();
    const SignalValues values = signal.Values();
    int32_t start = left;
    // The run ending at x: closed by sample i, holding the value of sample before.
    const auto end = [&](int32_t x, int32_t i, int32_t before) {
        sink(TraceRun{start, x, values.Value(before) & mask, values.Value(i) & mask, true});
        start = x;
    };
    if (step > 0) {
        int32_t from = first;
        for (;;) {
            const int32_t next = changes.NextChange(values, from, mask);
            const int32_t i = std::min(next, last);
            end(static_cast<int32_t>(left + int64_t{i - first} * step), i,
                next <= last ? i - 1 : i);
            if (i >= last) {
                return;
            }
            from = i;
        }
    }
    const int64_t k = -int64_t{step};
    const CChangeIndex::RangeProbe probe = changes.Probe(k - 1);
    const auto columnEnd = [&](int64_t c) {
        return static_cast<int32_t>(std::min<int64_t>(first + (c + 1) * k - 1, last));
    };
    int64_t c = 0;
    int32_t from = first; // the ends counted lie after it
    for (;;) {
        const int32_t e = columnEnd(c);
        if (probe.ChangesWithin(values, from + 1, e, mask)) {
            const auto x = static_cast<int32_t>(left + c);
            sink(TraceRun{start, x, 0, 0, false});
            start = x;
        } else if (e >= last) {
            end(static_cast<int32_t>(left + c), last, last);
        } else {
            // Over the quiet columns to the next end: the one change found there, or the last
            // sample when none is left.
            const int32_t next = changes.NextChange(values, e, mask);
            const int32_t i = std::min(next, last);
            c = (int64_t{i} - first) / k;
            end(static_cast<int32_t>(left + c), i, next <= last ? i - 1 : i);
        }
        from = columnEnd(c);
        if (from >= last) {
            return;
        }
        ++c;
    }
}

// The curve's runs from the summary: each column's y range from the ranges of the summary's
// nodes that cover it, split where the mapping of values to y breaks.
template <class Sink>
void ChangeAnalogRuns(const CSignal& signal, const AnalogScale& scale, int32_t first, int32_t last,
                      int32_t left, int32_t step, int32_t y0, int32_t down, Sink&& sink) {
    if (!change_walk::SummaryCurrent(signal)) {
        return;
    }
    const SignalValues values = signal.Values();
    const auto y = [&](uint32_t v) { return AnalogValueToY(v, scale, y0, down); };
    // At step -1 or above every value has a column or slot of its own: the walk is as short as
    // the trace.
    if (step >= -1) {
        const int32_t width = step > 0 ? step : 1;
        int32_t x = left;
        for (int32_t i = first; i <= last; ++i) {
            const int32_t at = y(values.Value(i));
            sink(AnalogRun{x, x + width, at, at, at});
            x += width;
        }
        return;
    }
    const CChangeIndex& changes = signal.Changes();
    const int64_t k = -int64_t{step};
    const int64_t columns = (int64_t{last} - first + 1) / k;
    for (int64_t c = 0; c < columns; ++c) {
        const auto start = static_cast<int32_t>(first + c * k);
        const auto end = static_cast<int32_t>(start + k);
        int32_t lowest = std::numeric_limits<int32_t>::max();
        int32_t highest = std::numeric_limits<int32_t>::min();
        changes.CoverRange(
            values, start, end,
            [&](uint32_t lo, uint32_t hi) {
                return change_walk::MappingBreaksWithin(scale, lo, hi);
            },
            [&](uint32_t lo, uint32_t hi) {
                const int32_t a = y(lo);
                const int32_t b = lo == hi ? a : y(hi);
                lowest = std::min({lowest, a, b});
                highest = std::max({highest, a, b});
            });
        const auto x = static_cast<int32_t>(left + c);
        sink(AnalogRun{x, x + 1, lowest, highest, y(values.Value(end - 1))});
    }
}

void DrawBusRowByChanges(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                         int32_t step, int32_t y0, QRgb fill, QRgb line);

int32_t DrawLaneByChanges(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                          int32_t step, int32_t y0, uint32_t mask, QRgb fill, QRgb line);

void DrawAnalogCurveByChanges(CDC& dc, const CSignal& signal, const AnalogScale& scale,
                              int32_t first, int32_t last, int32_t left, int32_t step, int32_t y0);
