// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one painter of each kind of row, fed the runs of view/TraceRuns.h by either walk: a bus
// row, a one-bit lane and an analog curve. A bus and a lane draw a run in its own colours with
// its outline only when it is wider than 3 units; narrower runs merge into one block in the
// line colour (a lane marks each with its lines). The curve joins the ends of the slots at a
// positive step, and draws one vertical bar per column at step -k, each bar starting from the
// last value of the column before. Offsets below the row's top follow the context's Down().
// Each is made for one row, fed its runs left to right, and finished once.
// User-interface thread only.

#include "view/DC.h"
#include "view/TraceRuns.h"

#include <cstdint>
#include <string>
#include <vector>

class CSignal;

class CBusPainter {
public:
    // The row of signal from x = left with the fill and line colours given and the pen and
    // text state already selected.
    CBusPainter(CDC& dc, const CSignal& signal, int32_t left, int32_t y0, QRgb fill, QRgb line);
    void operator()(const TraceRun& run) {
        if (run.end - run.start > 3) {
            Wide(run);
        }
        m_runStart = run.end;
    }
    void Finish();

private:
    void Wide(const TraceRun& run);

    CDC& m_dc;
    const CSignal& m_signal;
    const QRgb m_fill;
    const QRgb m_line;
    const int32_t m_y0;
    const int32_t m_upper;
    const int32_t m_lower;
    const int32_t m_fillTop;
    const int32_t m_fillHeight;
    int32_t m_runStart;
    // Where the block of narrow runs that the next wide run closes begins.
    int32_t m_denseStart;
    bool m_firstRun = true;
    std::u16string m_text;
};

class CLanePainter {
public:
    // One lane of signal from x = left whose runs' values are 0 or not; the outline uses the
    // selected pen, the fills the colours given.
    CLanePainter(CDC& dc, const CSignal& signal, int32_t left, int32_t y0, QRgb fill, QRgb line);
    void operator()(const TraceRun& run) {
        if (run.end > run.start + 3) {
            Wide(run);
        } else {
            // The narrow runs' lines, all from high to low, are drawn together just before the
            // next thing drawn that is not one of them.
            if (run.start < run.end) {
                m_lines.push_back(run.start);
            }
            if (run.start + 1 < run.end) {
                m_lines.push_back(run.start + 1);
            }
        }
        m_runStart = run.end;
    }
    void Finish();

private:
    void Wide(const TraceRun& run);

    CDC& m_dc;
    const QRgb m_fill;
    const QRgb m_line;
    const int32_t m_high;
    const int32_t m_low;
    const int32_t m_fillTop;
    const int32_t m_denseHeight;
    const int32_t m_highHeight;
    int32_t m_runStart;
    int32_t m_denseStart;
    // The paint's list, which keeps its room from lane to lane.
    std::vector<int32_t>& m_lines;
};

class CAnalogPainter {
public:
    // The curve from (left, firstY), the y of the first value, at step, with the selected pen.
    CAnalogPainter(CDC& dc, int32_t left, int32_t firstY, int32_t step);
    void operator()(const AnalogRun& run);

private:
    CDC& m_dc;
    const bool m_slots;
    bool m_empty = true;
    // The y of the last value of the column before.
    int32_t m_carry = 0;
};
