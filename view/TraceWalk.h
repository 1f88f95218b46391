#pragma once
// The per-sample walks that draw a bus row, a one-bit lane and an analog curve: every visible
// value is visited once. Bus and lane draw only where a run of equal values ends, and runs of
// 3 units or less merge into one block in the line colour; the curve draws one bar per unit
// when several values share it. These are the reference drawing: a faster path must give the
// same pixels. Offsets below the row's top follow the context's Down().
// User-interface thread only.

#include "view/AnalogScale.h"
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

// The curve of samples first..last (first <= last, both within the signal's values) from
// x = left on a graph whose top edge is y0, with the selected pen: at a positive step each
// value ends its slot; at step -k one vertical bar per unit spans the Y of its k values, each
// group starting from the last value of the one before, and a last group short of k values is
// left out.
void DrawAnalogCurve(CDC& dc, const CSignal& signal, const AnalogScale& scale, int32_t first,
                     int32_t last, int32_t left, int32_t step, int32_t y0);
