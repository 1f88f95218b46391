#pragma once
// The bus row, the one-bit lane and the analog curve drawn from the signal's change summary:
// instead of visiting every visible value they jump from change to change, and from one column
// of the trace to the next where many values share a column (the curve takes each column's
// value range from the summary), so that a paint costs about the same however many samples
// each unit shows. They give exactly the pixels of the per-sample walks in view/TraceWalk.h:
// the same drawing calls in the same order, except that a lane's lines between short runs are
// drawn together, without the pixels that the fill of their dense block paints over next.
// User-interface thread only.

#include "view/AnalogScale.h"
#include "view/DC.h"

#include <cstdint>

class CSignal;

void DrawBusRowByChanges(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                         int32_t step, int32_t y0, QRgb fill, QRgb line);

int32_t DrawLaneByChanges(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                          int32_t step, int32_t y0, uint32_t mask, QRgb fill, QRgb line);

void DrawAnalogCurveByChanges(CDC& dc, const CSignal& signal, const AnalogScale& scale,
                              int32_t first, int32_t last, int32_t left, int32_t step, int32_t y0);
