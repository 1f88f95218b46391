// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/TracePaint.h"

#include "model/Signal.h"

#include <QString>

#include <algorithm>

// Outline and fill sit 3 units inside the row. With y0 100 and height 30 the outline runs from 103
// to 127; where Down() is -1 it runs from 97 to 73 and the fill height is -24.
CBusPainter::CBusPainter(CDC& dc, const CSignal& signal, int32_t left, int32_t y0, QRgb fill,
                         QRgb line)
    : m_dc(dc), m_signal(signal), m_fill(fill), m_line(line), m_y0(y0), m_upper(y0 + dc.Down() * 3),
      m_lower(y0 + dc.Down() * (signal.m_busHeight - 3)), m_fillTop(y0 + dc.Down() * 3),
      m_fillHeight(dc.Down() * (signal.m_busHeight - 6)), m_runStart(left), m_denseStart(left) {}

// Runs before operator() advances m_runStart, which therefore still holds this run's left edge.
// The block of narrow runs gathered up to there is filled first.
void CBusPainter::Wide(const TraceRun& run) {
    const int32_t x = run.end;
    const int32_t w = x - m_runStart;
    m_dc.FillSolidRect(m_denseStart, m_fillTop, m_runStart - m_denseStart, m_fillHeight, m_line);
    m_denseStart = x;
    m_dc.FillSolidRect(m_runStart + 1, m_fillTop, w, m_fillHeight, m_fill);
    // The first wide run has no crossing at its left. Later ones cross over 3 units on each side
    // of the change: a run from 100 to 160 stops its lines at 157, where the next crossing begins.
    if (m_firstRun) {
        m_dc.MoveTo(m_runStart, m_lower);
        m_dc.LineTo(x - 3, m_lower);
        m_dc.MoveTo(m_runStart, m_upper);
        m_dc.LineTo(x - 3, m_upper);
        m_firstRun = false;
    } else {
        m_dc.MoveTo(m_runStart - 3, m_upper);
        m_dc.LineTo(m_runStart + 3, m_lower);
        m_dc.LineTo(x - 3, m_lower);
        m_dc.MoveTo(m_runStart - 3, m_lower);
        m_dc.LineTo(m_runStart + 3, m_upper);
        m_dc.LineTo(x - 3, m_upper);
    }
    if (w > 50) {
        // A radix the formatter does not know labels the run with nothing.
        m_text.clear();
        m_signal.FormatValue(m_text, run.value);
        m_dc.TextOut(m_runStart + w / 2, m_y0 + m_dc.Down() * 5, QString::fromStdU16String(m_text));
    }
}

// Narrow runs at the row's end have no wide run after them to close their block, so it is filled
// here.
void CBusPainter::Finish() {
    m_dc.FillSolidRect(m_denseStart, m_fillTop, m_runStart - m_denseStart, m_fillHeight, m_line);
}

CLanePainter::CLanePainter(CDC& dc, const CSignal& signal, int32_t left, int32_t y0, QRgb fill,
                           QRgb line)
    : m_dc(dc), m_fill(fill), m_line(line), m_high(y0 + dc.Down() * 3),
      m_low(y0 + dc.Down() * (signal.m_laneHeight - 3)), m_fillTop(y0 + dc.Down() * 3),
      m_denseHeight(dc.Down() * (signal.m_laneHeight - 6)),
      m_highHeight(dc.Down() * (signal.m_laneHeight - 4)), m_runStart(left), m_denseStart(left),
      m_lines(dc.LineScratch()) {
    // The list is shared through the context and may still hold another lane's lines.
    m_lines.clear();
}

void CLanePainter::Wide(const TraceRun& run) {
    const int32_t x = run.end;
    const bool bit = run.value != 0;
    const bool next = run.after != 0;
    // Flushes the narrow runs gathered since the last wide one; the list must then be emptied or
    // they would be drawn again.
    m_dc.VerticalLinesThenFill(
        m_lines, m_high, m_low,
        CRect{m_denseStart, m_fillTop, m_runStart, m_fillTop + m_denseHeight}, m_line);
    m_lines.clear();
    if (bit) {
        m_dc.FillSolidRect(m_runStart + 1, m_fillTop, x - m_runStart, m_highHeight, m_fill);
    }
    m_dc.MoveTo(m_runStart, bit ? m_high : m_low);
    m_dc.LineTo(x, bit ? m_high : m_low);
    // The edge to the next run's level, of no length when both levels are equal.
    m_dc.LineTo(x, next ? m_high : m_low);
    m_denseStart = x;
}

void CLanePainter::Finish() {
    m_dc.VerticalLinesThenFill(
        m_lines, m_high, m_low,
        CRect{m_denseStart, m_fillTop, m_runStart, m_fillTop + m_denseHeight}, m_line);
}

CAnalogPainter::CAnalogPainter(CDC& dc, int32_t left, int32_t firstY, int32_t step)
    : m_dc(dc), m_slots(step > 0) {
    m_dc.MoveTo(left, firstY);
}

void CAnalogPainter::operator()(const AnalogRun& run) {
    if (m_slots) {
        m_dc.LineTo(run.end, run.yLast);
        return;
    }
    // Including the carried value closes the gap between columns: after 40, a column spanning 50
    // to 60 draws 40 to 60. The first column has nothing to carry.
    const int32_t lowest = m_empty ? run.yMin : std::min(run.yMin, m_carry);
    const int32_t highest = m_empty ? run.yMax : std::max(run.yMax, m_carry);
    if (lowest != highest) {
        m_dc.MoveTo(run.start, lowest);
        m_dc.LineTo(run.start, highest);
    } else {
        // A flat column has no bar to draw, so a line is drawn from the current position instead.
        m_dc.LineTo(run.start, lowest);
    }
    // The next bar starts where this one's last value lies, so the bars join.
    m_carry = run.yLast;
    m_empty = false;
}
