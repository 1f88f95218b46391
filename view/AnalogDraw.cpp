#include "view/TraceDraw.h"

#include "model/Signal.h"
#include "view/ThemeColors.h"
#include "view/TraceWalk.h"
#include "view/ViewGeometry.h"

#include <algorithm>
#include <limits>

// The curve, its background band and its value ruler are not drawn yet: a one-bit signal shows
// as its lane, a wider one keeps its place and its rectangle, so the rows below and the hit
// tests stay where they belong.
int32_t DrawAnalog(CDC& dc, const CSignal& s, int32_t first, int32_t last, int32_t step, int32_t y0,
                   TraceMedium medium, CRect& traceRect) {
    const int32_t left = TraceLeft(medium);
    if (s.NumBits() == 1 && first <= last) {
        const ThemeColorSet& theme = ThemeColors(s.m_colorTheme);
        const QRgb line = medium == TraceMedium::Print ? theme.linePrint
                          : s.m_selected               ? theme.lineSelected
                                                       : theme.lineUnselected;
        const CPen previous = dc.SelectObject(CPen{line, s.m_selected ? 2 : 1});
        DrawLane(dc, s, first, last, left, step, y0, 1,
                 s.m_selected ? theme.fillSelected : theme.fillUnselected,
                 s.m_selected ? theme.lineSelected : theme.lineUnselected);
        dc.SelectObject(previous);
    }
    const int64_t right = left + TraceWidth(first, last, step);
    const int64_t y1 = y0 + int64_t{dc.Down()} * s.RowHeight();
    const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    traceRect = CRect{left, clamp(std::min<int64_t>(y0, y1)), clamp(right),
                      clamp(std::max<int64_t>(y0, y1))};
    return s.RowHeight();
}
