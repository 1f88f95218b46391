// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TraceWalk.h"

#include "view/TracePaint.h"

void DrawBusRow(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                int32_t step, int32_t y0, QRgb fill, QRgb line) {
    CBusPainter paint(dc, signal, left, y0, fill, line);
    // With all mask bits set the whole value is compared, so a change in any bit ends the run.
    WalkRuns(signal, first, last, left, step, 0xFFFFFFFFu, paint);
    paint.Finish();
}

int32_t DrawLane(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                 int32_t step, int32_t y0, uint32_t mask, QRgb fill, QRgb line) {
    // WalkRuns reads the value at first before its loop, so an empty range must not reach it. The
    // height is still returned, as for a drawn lane.
    if (first > last) {
        return signal.m_laneHeight;
    }
    CLanePainter paint(dc, signal, left, y0, fill, line);
    WalkRuns(signal, first, last, left, step, mask, paint);
    paint.Finish();
    return signal.m_laneHeight;
}

void DrawAnalogCurve(CDC& dc, const CSignal& signal, const AnalogScale& scale, int32_t first,
                     int32_t last, int32_t left, int32_t step, int32_t y0) {
    const int32_t d = dc.Down();
    // The painter starts at the first sample's own Y, so the curve has no jump leading into it.
    CAnalogPainter paint(dc, left, AnalogValueToY(signal.Value(first), scale, y0, d), step);
    WalkAnalogRuns(signal, scale, first, last, left, step, y0, d, paint);
}
