// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A labelled axis over a pixel span: the time rulers of the header band and the value ruler
// beside an analog trace. A ruler holds only its look; every drawing computes its ticks afresh
// (view/RulerTicks.h) and draws no axis line, only tick tips, triangles and labels.
// User-interface thread only.

#include "view/DC.h"
#include "view/Rect.h"

#include <QColor>
#include <QString>

#include <cstdint>

class CRuler {
public:
    virtual ~CRuler() = default;

    // The label of a tick value: one decimal, a trailing ".0" dropped.
    virtual QString FormatLabel(double value) const;

    // An axis on y = rect.top from rect.left (value va) to rect.right (value vb), with its
    // ticks and labels above it. rect.bottom is not used. The context's pen, brush, font and
    // text colour are put back; the alignment is left at left/top.
    void DrawHorizontal(CDC& dc, const CRect& rect, double va, double vb);
    // An axis on x = rect.left from rect.bottom (value va) to rect.top (value vb), with its
    // ticks and turned labels left of it. rect.right is not used. On a context whose y grows
    // upwards pass the lower end as rect.bottom. The pen is put back, the text colour is not.
    void DrawVertical(CDC& dc, const CRect& rect, double va, double vb);

    QRgb m_majorColor = qRgb(255, 255, 255);
    QRgb m_minorColor = qRgb(200, 200, 225);
    int32_t m_fontSize = 11; // label character height in logical units, not points
    int32_t m_tickLength = 5;

private:
    // The wider of the two end labels: the spacing the ticks must leave for any label.
    int32_t WidestEndLabel(CDC& dc, double va, double vb);
};
