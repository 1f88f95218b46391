// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/TextAtAngle.h"

namespace {
// Size overwrites the height PointFont worked out from points, so it counts logical units.
// Escapement is in tenths of a degree: 90 becomes 900.
CFont AngleFont(int32_t size, const QString& face, int32_t angle) {
    CFont font = CFont::PointFont(size * 10, face);
    font.height = size;
    font.escapement = angle * 10;
    return font;
}
} // namespace

void DrawTextAtAngle(CDC& dc, const QString& text, int32_t x, int32_t y, int32_t size,
                     const QString& face, int32_t angle) {
    const CFont previous = dc.SelectObject(AngleFont(size, face, angle));
    dc.TextOut(x, y, text);
    dc.SelectObject(previous);
}

CRect MeasureTextAtAngle(CDC& dc, const QString& text, int32_t size, const QString& face,
                         int32_t angle) {
    // Measured with the same font DrawTextAtAngle selects, so the extent matches what is drawn;
    // the caller's font goes back before returning.
    const CFont previous = dc.SelectObject(AngleFont(size, face, angle));
    const QSize extent = dc.GetTextExtent(text);
    dc.SelectObject(previous);
    return CRect{0, 0, extent.width(), extent.height()};
}
