// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One signal's row: its entry in the name column and its trace (a lane, or a bus row with the
// values written in and, when expanded, one lane per bit), on screen or on the printed page.
// The rectangles drawn are handed back to the view that draws them: each view keeps its own.
// User-interface thread only.

#include "view/DC.h"
#include "view/Rect.h"

#include <cstdint>

class CSignal;

enum class TraceMedium { Screen, Print };

// Width of the name column, and so the x of the first visible sample.
inline int32_t TraceLeft(TraceMedium medium) {
    return medium == TraceMedium::Screen ? 100 : 300;
}

// Writes the name at the row's top y0 and, for an expanded bus, the bit number of every lane;
// leaves the text alignment right. nameRect receives the name column entry's rectangle.
void DrawName(CDC& dc, const CSignal& signal, int32_t y0, TraceMedium medium, CRect& nameRect);

// Draws the trace of samples first..last (last already lowered below the signal's count) with
// step units per sample (-k: k samples per unit) and returns the row's height. The caller has
// selected the trace font, centred alignment and a transparent background. traceRect receives
// the trace's rectangle, and is left alone when the signal has no values.
int32_t DrawTrace(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t step,
                  int32_t y0, TraceMedium medium, CRect& traceRect);

// The analog presentation of a multi-bit signal with values; returns the row's height.
int32_t DrawAnalog(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t step,
                   int32_t y0, TraceMedium medium, CRect& traceRect);
