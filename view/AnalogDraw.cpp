// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/TraceDraw.h"

#include "model/Signal.h"
#include "model/ThemeTable.h"
#include "view/ChangeWalk.h"
#include "view/Ruler.h"
#include "view/ViewGeometry.h"

#include <algorithm>
#include <limits>

namespace {
constexpr QRgb kScreenBand = qRgb(30, 30, 30);
constexpr QRgb kPrintBand = qRgb(250, 250, 250);
constexpr QRgb kSelectedText = qRgb(255, 255, 255);
constexpr QRgb kUnselectedText = qRgb(200, 200, 200);
} // namespace

// The returned height is positive whichever way y grows. The band, the curve and the ruler all run
// from y0 towards bottom, which lies below y0 in value when dc.Down() is -1.
int32_t DrawAnalog(CDC& dc, const CSignal& s, int32_t first, int32_t last, int32_t step, int32_t y0,
                   TraceMedium medium, CRect& traceRect) {
    const bool print = medium == TraceMedium::Print;
    const int32_t left = TraceLeft(medium);
    const int32_t height = s.RowHeight();
    const int32_t right = Clamp32(left + TraceWidth(first, last, step));
    const int32_t bottom = Clamp32(y0 + int64_t{dc.Down()} * height);

    dc.SetTextColor(s.m_selected ? kSelectedText : kUnselectedText);
    dc.FillSolidRect(CRect{left, y0, right, bottom}, print ? kPrintBand : kScreenBand);

    const ThemeColorSet& theme = ThemeColors(s.m_colorTheme);
    const QRgb curve = print          ? theme.linePrint
                       : s.m_selected ? theme.lineSelected
                                      : theme.lineUnselected;
    const CPen previous = dc.SelectObject(CPen{curve, s.m_selected ? 2 : 1});
    if (s.NumBits() == 1) {
        DrawLaneByChanges(dc, s, first, last, left, step, y0, 1,
                          s.m_selected ? theme.fillSelected : theme.fillUnselected,
                          s.m_selected ? theme.lineSelected : theme.lineUnselected);
    } else if (first <= last) {
        // The fields are filled by position, so their order must match AnalogScale. Only
        // RadixSigned asks for sign extension: with 8 bits and mask 0xFF, AnalogValueToY then
        // takes 0xFF as -1 instead of 255.
        const AnalogScale scale{s.m_radix == RadixSigned, s.NumBits(), s.Mask(), s.m_min, s.m_max,
                                s.m_graphHeight};
        DrawAnalogCurveByChanges(dc, s, scale, first, last, left, step, y0);
    }
    // Sorted so that top never exceeds bottom, even on a page whose y grows upwards and where
    // bottom is the smaller number.
    traceRect = CRect{left, std::min(y0, bottom), right, std::max(y0, bottom)};

    // The value ruler stands in the name column, min at the graph's bottom and max at its top.
    CRuler ruler;
    ruler.m_majorColor = qRgb(255, 255, 255);
    ruler.m_minorColor = qRgb(200, 200, 225);
    ruler.m_fontSize = 11;
    ruler.m_tickLength = 5;
    // Gets y0 and bottom unsorted, unlike traceRect, so that the direction of the page is kept.
    ruler.DrawVertical(dc, CRect{left, y0, right, bottom}, s.m_min, s.m_max);
    // The caller's pen goes back only after the ruler, the last thing drawn here.
    dc.SelectObject(previous);
    return height;
}
