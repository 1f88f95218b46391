#pragma once
// The per-sample walks that draw a bus row and a one-bit lane: every visible value is visited
// once, drawing calls are made only where a run of equal values ends, and runs of 3 units or
// less merge into one block in the line colour. These are the reference drawing: a faster path
// must give the same pixels. Offsets below the row's top follow the context's Down().
// User-interface thread only.

#include "view/DC.h"

#include <cstdint>

class CSignal;

// The bus row of samples first..last (first <= last, both within the signal's values) from
// x = left, with the fill and line colours given and the pen and text state already selected.
void DrawBusRow(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                int32_t step, int32_t y0, QRgb fill, QRgb line);

// One lane showing the bit of mask; the outline uses the selected pen, the fills the colours
// given. Returns the lane's height.
int32_t DrawLane(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                 int32_t step, int32_t y0, uint32_t mask, QRgb fill, QRgb line);
