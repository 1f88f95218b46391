// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' reference walks, and what the benchmarks measure the summary's walks against:
// every visible value is visited once, and where a run of equal values ends the run is handed
// on; the curve hands on one slot per sample, or one column per k samples with the range of
// their y. They are the reference of what a trace shows: the summary's walks
// (view/ChangeWalk.h) must hand over the same runs (view/TraceRuns.h). The drawing entry points
// here paint what the walks hand over with the painters of view/TracePaint.h.
// User-interface thread only.

#include "model/Signal.h"
#include "view/AnalogScale.h"
#include "view/DC.h"
#include "view/TraceRuns.h"

#include <algorithm>
#include <cstdint>

namespace trace_walk {
// x of the next sample: step units on, or one unit after every k-th sample for a step -k.
class Advance {
public:
    explicit Advance(int32_t step) : m_step(step) {}
    void Next(int32_t& x) {
        if (m_step > 0) {
            x += m_step;
        } else if (++m_counter == -m_step) {
            m_counter = 0;
            ++x;
        }
    }

private:
    int32_t m_step;
    int32_t m_counter = 0;
};
} // namespace trace_walk

// Hands sink(const TraceRun&) the runs of samples first..last (first <= last, both within the
// signal's values) under mask, from x = left at step.
template <class Sink>
void WalkRuns(const CSignal& signal, int32_t first, int32_t last, int32_t left, int32_t step,
              uint32_t mask, Sink&& sink) {
    const SignalValues values = signal.Values();
    int32_t x = left;
    int32_t start = left;
    bool ended = false; // some run has ended at x
    uint32_t held = values.Value(first) & mask;
    trace_walk::Advance advance(step);
    for (int32_t i = first; i <= last; ++i) {
        const uint32_t now = values.Value(i) & mask;
        if (now != held || i == last) {
            if (!ended || start != x) {
                sink(TraceRun{start, x, held, now, true});
                start = x;
                ended = true;
            }
            held = now;
        }
        advance.Next(x);
    }
}

// Hands sink(const AnalogRun&) the curve's runs of samples first..last (first <= last, both
// within the signal's values) from x = left at step, on a graph whose top edge is y0; down is
// the drawing context's Down().
template <class Sink>
void WalkAnalogRuns(const CSignal& signal, const AnalogScale& scale, int32_t first, int32_t last,
                    int32_t left, int32_t step, int32_t y0, int32_t down, Sink&& sink) {
    const SignalValues values = signal.Values();
    int32_t x = left;
    if (step > 0) {
        for (int32_t i = first; i <= last; ++i) {
            const int32_t y = AnalogValueToY(values.Value(i), scale, y0, down);
            sink(AnalogRun{x, x + step, y, y, y});
            x += step;
        }
        return;
    }
    const int32_t k = -step;
    int32_t inGroup = 0;
    int32_t lowest = 0;
    int32_t highest = 0;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t y = AnalogValueToY(values.Value(i), scale, y0, down);
        lowest = inGroup == 0 ? y : std::min(lowest, y);
        highest = inGroup == 0 ? y : std::max(highest, y);
        if (++inGroup < k) {
            continue;
        }
        sink(AnalogRun{x, x + 1, lowest, highest, y});
        ++x;
        inGroup = 0;
    }
}

// The bus row of samples first..last (first <= last, both within the signal's values) from
// x = left, with the fill and line colours given and the pen and text state already selected.
void DrawBusRow(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                int32_t step, int32_t y0, QRgb fill, QRgb line);

// One lane showing the bit of mask; the outline uses the selected pen, the fills the colours
// given. Returns the lane's height.
int32_t DrawLane(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                 int32_t step, int32_t y0, uint32_t mask, QRgb fill, QRgb line);

// The curve of samples first..last (first <= last, both within the signal's values) from
// x = left on a graph whose top edge is y0, with the selected pen: at a positive step each
// value ends its slot; at step -k one vertical bar per unit spans the Y of its k values, each
// group starting from the last value of the one before, and a last group short of k values is
// left out.
void DrawAnalogCurve(CDC& dc, const CSignal& signal, const AnalogScale& scale, int32_t first,
                     int32_t last, int32_t left, int32_t step, int32_t y0);
