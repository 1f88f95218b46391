// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alpha-blended overlay over a screen surface: semi-transparent fills, lines and labels
// drawn source-over on the pixels below, without anti-aliasing. Each operation is finished
// before the next starts, so later drawing lies above earlier drawing, whichever context drew
// it. User-interface thread only; lives for one paint.

#include "view/DC.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

class QPainter;

// Colours are (A, R, G, B): A 0 is invisible, 255 opaque.
struct OverlayBrush {
    QColor color;
};
struct OverlayPen {
    QColor color;
    int32_t width = 1; // pixels, centred on the line
};

inline QColor Argb(int a, int r, int g, int b) {
    return QColor(r, g, b, a);
}

class COverlay {
public:
    // map: what a picture in another colour scheme does to each colour (as the context's).
    explicit COverlay(QPainter& painter, ColorMap map = nullptr);
    ~COverlay();
    COverlay(const COverlay&) = delete;
    COverlay& operator=(const COverlay&) = delete;

    // A font by family and size in points; a family the system lacks gives the generic sans.
    static QFont MakeFont(const QString& family, double points);

    void FillRectangle(const OverlayBrush& brush, int32_t x, int32_t y, int32_t width,
                       int32_t height);
    // Both ends included.
    void DrawLine(const OverlayPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // One line of text centred on x with its top at y, neither wrapped nor clipped.
    void DrawString(const QString& text, const QFont& font, int32_t x, int32_t y,
                    const OverlayBrush& brush);

private:
    QColor Mapped(const QColor& color) const;

    QPainter& m_painter;
    ColorMap m_map;
};
