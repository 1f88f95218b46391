// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records a context's pen, brush, font and text colour and puts them back when it goes out of
// scope (also when the drawing ends by an exception). Alignment, background mode and mapping
// are not recorded. User-interface thread only.

#include "view/DC.h"

class CDCStateSaver {
public:
    explicit CDCStateSaver(CDC& dc)
        : m_dc(dc), m_pen(dc.GetCurrentPen()), m_brush(dc.GetCurrentBrush()),
          m_font(dc.GetCurrentFont()), m_textColor(dc.GetTextColor()) {}
    ~CDCStateSaver() { Restore(); }
    CDCStateSaver(const CDCStateSaver&) = delete;
    CDCStateSaver& operator=(const CDCStateSaver&) = delete;

    void Restore() {
        m_dc.SelectObject(m_pen);
        m_dc.SelectObject(m_brush);
        m_dc.SelectObject(m_font);
        m_dc.SetTextColor(m_textColor);
    }

private:
    CDC& m_dc;
    CPen m_pen;
    CBrush m_brush;
    CFont m_font;
    QRgb m_textColor;
};
