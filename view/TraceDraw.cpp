// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/TraceDraw.h"

#include "model/Signal.h"
#include "model/ThemeTable.h"
#include "view/ChangeWalk.h"
#include "view/ViewGeometry.h"

#include <algorithm>
#include <limits>

namespace {
constexpr QRgb kSelectedText = qRgb(255, 255, 255);
constexpr QRgb kUnselectedText = qRgb(200, 200, 200);
constexpr QRgb kPrintText = qRgb(0, 0, 0);

// The defaults describe an empty range, so a loop from first to last does nothing.
struct LaneRange {
    int64_t first = 0;
    int64_t last = -1;
};

// The lanes of an expanded bus whose band reaches the device: a field read from a file may be
// far wider than any window, and lanes off the surface would draw nothing anyway.
LaneRange VisibleLanes(const CDC& dc, const CSignal& s, int32_t y0) {
    const int64_t pitch = int64_t{s.m_laneHeight} + s.m_laneGap;
    const int64_t base = int64_t{s.m_busHeight} + s.m_laneGap;
    LaneRange r;
    // Without bits there are no lanes, and the divisions below need a positive pitch; either case
    // returns the empty range.
    if (s.NumBits() <= 0 || pitch <= 0) {
        return r;
    }
    // Offsets below the row's top at the device's first and last rows.
    const int64_t a = int64_t{dc.Down()} * (dc.DPtoLPY(0) - int64_t{y0});
    const int64_t b = int64_t{dc.Down()} * (dc.DPtoLPY(dc.DeviceSize().height()) - int64_t{y0});
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    // Lane k starts at base + k * pitch. Division truncates towards zero, so one more lane is
    // taken at each end before clamping to the lanes that exist. With lane height 20, gap 5 and
    // bus height 30, pitch is 25 and base 35; offsets 100 to 300 give 45 / 25 - 1 = 0 and 265 / 25
    // + 1 = 11, which encloses the visible lanes 2 to 10.
    r.first = std::max<int64_t>(0, (lo - base - s.m_laneHeight) / pitch - 1);
    r.last = std::min<int64_t>(s.NumBits() - 1, (hi - base) / pitch + 1);
    return r;
}

// The one-bit mask of lane k, the top lane holding the field's highest bit; bits above the
// sample word show as low.
uint32_t LaneMask(const CSignal& s, int64_t k) {
    // With 8 bits, lane 0 gives mask 0x80 and lane 7 gives 1. The range check also matters because
    // shifting a 32-bit value by 32 or more is undefined.
    const int64_t bit = s.NumBits() - 1 - k;
    return bit >= 0 && bit < 32 ? uint32_t{1} << bit : 0;
}

// Where y grows upwards the row extends towards smaller y, so the edges are sorted: y0 = 100 and
// height 30 give top 70 and bottom 100.
CRect RowRect(const CDC& dc, int32_t left, int32_t right, int32_t y0, int32_t height) {
    const int32_t y1 = Clamp32(y0 + int64_t{dc.Down()} * height);
    return CRect{left, std::min(y0, y1), right, std::max(y0, y1)};
}
} // namespace

void DrawName(CDC& dc, const CSignal& s, int32_t y0, TraceMedium medium, CRect& nameRect) {
    const int32_t d = dc.Down();
    const int32_t column = TraceLeft(medium);
    dc.SetTextColor(s.m_selected ? kSelectedText : kUnselectedText);
    dc.SetTextAlign(TextAlign::Left);
    dc.TextOut(s.m_laneGap, y0 + d * s.m_laneGap, QString::fromStdU16String(s.m_name));
    nameRect = RowRect(dc, 0, column, y0, s.RowHeight());
    dc.SetTextAlign(TextAlign::Right);
    if (s.m_expanded && !s.m_analog && s.NumBits() > 1) {
        const LaneRange lanes = VisibleLanes(dc, s, y0);
        for (int64_t k = lanes.first; k <= lanes.last; ++k) {
            // The lane's top as DrawTrace computes it, less 3 units; the two must change together
            // or the numbers drift from their lanes.
            const int64_t offset =
                k * (s.m_laneGap + s.m_laneHeight) + s.m_busHeight + s.m_laneGap - 3;
            dc.TextOut(column - 2 * s.m_laneGap, Clamp32(y0 + d * offset),
                       QString::number(s.NumBits() - k - 1));
        }
    }
}

int32_t DrawTrace(CDC& dc, const CSignal& s, int32_t first, int32_t last, int32_t step, int32_t y0,
                  TraceMedium medium, CRect& traceRect) {
    if (s.Count() == 0) {
        return s.RowHeight();
    }
    if (s.m_analog) {
        return DrawAnalog(dc, s, first, last, step, y0, medium, traceRect);
    }
    const int32_t left = TraceLeft(medium);
    // An empty sample range draws nothing, yet traceRect is still set below.
    if (first <= last) {
        const ThemeColorSet& theme = ThemeColors(s.m_colorTheme);
        const QRgb laneFill = s.m_selected ? theme.fillSelected : theme.fillUnselected;
        const QRgb laneLine = s.m_selected ? theme.lineSelected : theme.lineUnselected;
        const bool print = medium == TraceMedium::Print;
        const QRgb busFill = print ? theme.fillPrint : laneFill;
        const QRgb busLine = print ? theme.linePrint : laneLine;
        // Unlike the pen, the text colour is not put back on return.
        dc.SetTextColor(print ? kPrintText : s.m_selected ? kSelectedText : kUnselectedText);
        // This one pen serves the bus row and the lanes, so on the page the lanes too are outlined
        // in the print line colour.
        const CPen previous = dc.SelectObject(CPen{busLine, s.m_selected ? 2 : 1});
        if (s.NumBits() == 1) {
            DrawLaneByChanges(dc, s, first, last, left, step, y0, 1, laneFill, laneLine);
        } else {
            DrawBusRowByChanges(dc, s, first, last, left, step, y0, busFill, busLine);
            if (s.m_expanded) {
                const LaneRange lanes = VisibleLanes(dc, s, y0);
                for (int64_t k = lanes.first; k <= lanes.last; ++k) {
                    const int64_t top = int64_t{s.m_busHeight} + s.m_laneGap +
                                        k * (int64_t{s.m_laneHeight} + s.m_laneGap);
                    // Each lane walks the same samples again, its mask picking out one bit.
                    DrawLaneByChanges(dc, s, first, last, left, step, Clamp32(y0 + dc.Down() * top),
                                      LaneMask(s, k), laneFill, laneLine);
                }
            }
        }
        dc.SelectObject(previous);
    }
    const int32_t right = Clamp32(left + TraceWidth(first, last, step));
    traceRect = RowRect(dc, left, right, y0, s.RowHeight());
    return s.RowHeight();
}
