// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ChangeWalk.h"

#include "view/TracePaint.h"

// The mapping is monotonic in the value's difference from the range's minimum, and that
// difference is monotonic in the raw value except where the sign extension jumps (a value
// outside the field) and where the 32-bit difference wraps from its highest to its lowest.
bool change_walk::MappingBreaksWithin(const AnalogScale& scale, uint32_t lo, uint32_t hi) {
    if (lo == hi) {
        return false;
    }
    const bool extends = scale.isSigned && scale.numBits >= 1 && scale.numBits <= 32;
    if (extends && hi > scale.mask) {
        return true;
    }
    const auto extend = [&](uint32_t v) {
        return extends && (v >> (scale.numBits - 1) & 1u) != 0 ? v | ~scale.mask : v;
    };
    const uint32_t wrap = static_cast<uint32_t>(scale.min) + 0x80000000u;
    return extend(lo) < wrap && wrap <= extend(hi);
}

void DrawBusRowByChanges(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                         int32_t step, int32_t y0, QRgb fill, QRgb line) {
    CBusPainter paint(dc, signal, left, y0, fill, line);
    ChangeRuns(signal, first, last, left, step, 0xFFFFFFFFu, paint);
    paint.Finish();
}

int32_t DrawLaneByChanges(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                          int32_t step, int32_t y0, uint32_t mask, QRgb fill, QRgb line) {
    if (first > last) {
        return signal.m_laneHeight;
    }
    CLanePainter paint(dc, signal, left, y0, fill, line);
    ChangeRuns(signal, first, last, left, step, mask, paint);
    paint.Finish();
    return signal.m_laneHeight;
}

void DrawAnalogCurveByChanges(CDC& dc, const CSignal& signal, const AnalogScale& scale,
                              int32_t first, int32_t last, int32_t left, int32_t step, int32_t y0) {
    const int32_t d = dc.Down();
    CAnalogPainter paint(dc, left, AnalogValueToY(signal.Value(first), scale, y0, d), step);
    ChangeAnalogRuns(signal, scale, first, last, left, step, y0, d, paint);
}
