// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view's time geometry as plain functions of numbers: the integer step of a zoom factor,
// the x of a sample, the sample under an x, the visible range and the width of a trace.
// A step above 0 is pixels per sample; a step -k is k samples per pixel; never 0.

#include <algorithm>
#include <cstdint>
#include <limits>

// Integer part of (zoom + 0.5) above 1; otherwise minus the integer part of (1/zoom + 0.5).
int32_t StepFromZoom(double zoom);

// Left edge of sample i when sample `first` starts at x = left (division truncates to 0).
int64_t SampleToX(int64_t i, int32_t first, int32_t step, int32_t left);

// The sample under x, unrounded: first + ((x - left) / (right - left)) * span.
double SampleAtX(int32_t x, int32_t first, int32_t step, int32_t left, int32_t right);

// Samples drawn after the first for a client of that width: (W / step + 1) or W * k, with
// W = clientWidth - left - 10.
int64_t VisibleCount(int32_t clientWidth, int32_t left, int32_t step);

// The last sample index a paint draws before it is lowered to each signal's count.
int32_t VisibleLast(int32_t first, int32_t clientWidth, int32_t left, int32_t step);

// Width of the trace of samples first..last.
int64_t TraceWidth(int32_t first, int32_t last, int32_t step);

// The step that fits `samples` samples into `units` units of a page: units per sample when at
// least one fits, otherwise -k with k the fewest samples per unit that fit.
int32_t FitStep(int64_t units, int64_t samples);

// The top of the next row: rows of a field read from a file can be taller than any surface, so
// the position stops far beyond every surface instead of wrapping around.
int32_t NextRowTop(int32_t top, int32_t rowHeight, int32_t gap, int32_t direction = 1);

// The marker a click at x sets: the sample under x rounded half up, or -1 over the name column
// and outside the capture's samples 0..sampleCount-1.
int32_t MarkerAtX(int32_t x, int32_t first, int32_t step, int32_t left, int32_t right,
                  int32_t sampleCount);

// The visible window's place on the overview bar, from left to right; empty (xb <= xa) without
// a capture or when the window lies beyond its end.
struct IndicatorSpan {
    int32_t xa = 0;
    int32_t xb = 0;
};
IndicatorSpan VisibleIndicator(int32_t first, int32_t last, int32_t sampleCount, int32_t left,
                               int32_t right);

// The x of a flag for sample i, unclipped, but kept within reach of int32 drawing.
int32_t FlagX(int64_t i, int32_t first, int32_t step, int32_t left);

// A pixel coordinate computed in 64 bits, cut to what the painter takes: a far-off sample's x
// must stay far off, not wrap round into view.
inline int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
