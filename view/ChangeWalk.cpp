#include "view/ChangeWalk.h"

#include "model/Signal.h"
#include "view/TraceWalk.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

// The walks end a run wherever a value differs from the one before it, and at the last visible
// sample. All the ends that fall into one column of the trace lie at the same x: only the first
// of them can close a run wide enough to draw, the others close runs 0 units wide, which draw
// nothing and only carry the value on. So each column that holds an end is visited once: the
// first end in it closes the run before. A run that is drawn takes its value from the sample
// just before the end that closes it, so the values are read once per drawn run rather than
// once per column.

namespace {

// The summary describes the values only when it was built from this many of them; a store
// written some other way is drawn the slow way rather than wrongly.
bool SummaryCurrent(const CSignal& signal) {
    return signal.Changes().Count() == signal.Count();
}

// Calls end(x, i, before) for each column that holds an end of a run, left to right: x is the
// column's left edge, i its first end and before a sample that holds the value of the run the
// end closes (under the mask). A run that ends in the column right after the one before it is
// at most 1 unit wide and draws without values: there i and before are -1, and the column is
// found from the nodes of the summary without reading the values, which is what keeps dense
// stretches from touching the values' memory in every column.
template <class End>
void ForEachEndColumn(const CSignal& signal, int32_t first, int32_t last, int32_t left,
                      int32_t step, uint32_t mask, End&& end) {
    const CChangeIndex& changes = signal.Changes();
    const uint32_t* values = signal.Values();
    if (step > 0) {
        int32_t from = first;
        for (;;) {
            const int32_t next = changes.NextChange(values, from, mask);
            const int32_t i = std::min(next, last);
            end(static_cast<int32_t>(left + int64_t{i - first} * step), i,
                next <= last ? i - 1 : i);
            if (i >= last) {
                return;
            }
            from = i;
        }
    }
    const int64_t k = -int64_t{step};
    const CChangeIndex::RangeProbe probe = changes.Probe(k - 1);
    const auto columnEnd = [&](int64_t c) {
        return static_cast<int32_t>(std::min<int64_t>(first + (c + 1) * k - 1, last));
    };
    int64_t c = 0;
    int32_t from = first; // the ends counted lie after it
    for (;;) {
        const int32_t e = columnEnd(c);
        if (probe.ChangesWithin(values, from + 1, e, mask)) {
            end(static_cast<int32_t>(left + c), -1, -1);
        } else if (e >= last) {
            end(static_cast<int32_t>(left + c), last, last);
        } else {
            // Over the quiet columns to the next end: the one change found there, or the last
            // sample when none is left.
            const int32_t next = changes.NextChange(values, e, mask);
            const int32_t i = std::min(next, last);
            c = (int64_t{i} - first) / k;
            end(static_cast<int32_t>(left + c), i, next <= last ? i - 1 : i);
        }
        from = columnEnd(c);
        if (from >= last) {
            return;
        }
        ++c;
    }
}

} // namespace

void DrawBusRowByChanges(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                         int32_t step, int32_t y0, QRgb fill, QRgb line) {
    if (step == 0 || !SummaryCurrent(signal)) {
        DrawBusRow(dc, signal, first, last, left, step, y0, fill, line);
        return;
    }
    const int32_t d = dc.Down();
    const int32_t upper = y0 + d * 3;
    const int32_t lower = y0 + d * (signal.m_busHeight - 3);
    const int32_t fillTop = y0 + d * 3;
    const int32_t fillHeight = d * (signal.m_busHeight - 6);
    const uint32_t* values = signal.Values();

    int32_t runStart = left;
    int32_t denseStart = left;
    bool firstRun = true;
    std::u16string text;
    ForEachEndColumn(
        signal, first, last, left, step, 0xFFFFFFFFu, [&](int32_t x, int32_t, int32_t before) {
            const int32_t w = x - runStart;
            if (w > 3) {
                const uint32_t runValue = values[before];
                dc.FillSolidRect(denseStart, fillTop, runStart - denseStart, fillHeight, line);
                denseStart = x;
                dc.FillSolidRect(runStart + 1, fillTop, w, fillHeight, fill);
                if (firstRun) {
                    dc.MoveTo(runStart, lower);
                    dc.LineTo(x - 3, lower);
                    dc.MoveTo(runStart, upper);
                    dc.LineTo(x - 3, upper);
                    firstRun = false;
                } else {
                    dc.MoveTo(runStart - 3, upper);
                    dc.LineTo(runStart + 3, lower);
                    dc.LineTo(x - 3, lower);
                    dc.MoveTo(runStart - 3, lower);
                    dc.LineTo(runStart + 3, upper);
                    dc.LineTo(x - 3, upper);
                }
                if (w > 50) {
                    text.clear();
                    signal.FormatValue(text, runValue);
                    dc.TextOut(runStart + w / 2, y0 + d * 5, QString::fromStdU16String(text));
                }
            }
            runStart = x;
        });
    dc.FillSolidRect(denseStart, fillTop, runStart - denseStart, fillHeight, line);
}

int32_t DrawLaneByChanges(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                          int32_t step, int32_t y0, uint32_t mask, QRgb fill, QRgb line) {
    if (first > last) {
        return signal.m_laneHeight;
    }
    if (step == 0 || !SummaryCurrent(signal)) {
        return DrawLane(dc, signal, first, last, left, step, y0, mask, fill, line);
    }
    const int32_t d = dc.Down();
    const int32_t high = y0 + d * 3;
    const int32_t low = y0 + d * (signal.m_laneHeight - 3);
    const int32_t fillTop = y0 + d * 3;
    const int32_t denseHeight = d * (signal.m_laneHeight - 6);
    const int32_t highHeight = d * (signal.m_laneHeight - 4);
    const uint32_t* values = signal.Values();

    int32_t runStart = left;
    int32_t denseStart = left;
    // The short runs' lines, all drawn from high to low, are drawn together just before the
    // next thing drawn that is not one of them. The list is the paint's: it keeps its room from
    // lane to lane.
    std::vector<int32_t>& lines = dc.LineScratch();
    lines.clear();
    ForEachEndColumn(
        signal, first, last, left, step, mask, [&](int32_t x, int32_t i, int32_t before) {
            if (x > runStart + 3) {
                const bool bit = (values[before] & mask) != 0;
                const bool next = (values[i] & mask) != 0;
                dc.VerticalLinesThenFill(
                    lines, high, low, CRect{denseStart, fillTop, runStart, fillTop + denseHeight},
                    line);
                lines.clear();
                if (bit) {
                    dc.FillSolidRect(runStart + 1, fillTop, x - runStart, highHeight, fill);
                }
                dc.MoveTo(runStart, bit ? high : low);
                dc.LineTo(x, bit ? high : low);
                dc.LineTo(x, next ? high : low);
                denseStart = x;
            } else {
                if (runStart < x) {
                    lines.push_back(runStart);
                }
                if (runStart + 1 < x) {
                    lines.push_back(runStart + 1);
                }
            }
            runStart = x;
        });
    dc.VerticalLinesThenFill(lines, high, low,
                             CRect{denseStart, fillTop, runStart, fillTop + denseHeight}, line);
    return signal.m_laneHeight;
}

namespace {

// Whether the y of the values lo..hi can lie anywhere but at the y of lo or of hi: the mapping
// is monotonic in the value's difference from the range's minimum, and that difference is
// monotonic in the raw value except where the sign extension jumps (a value outside the
// field) and where the 32-bit difference wraps from its highest to its lowest.
bool MappingBreaksWithin(const AnalogScale& scale, uint32_t lo, uint32_t hi) {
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

} // namespace

void DrawAnalogCurveByChanges(CDC& dc, const CSignal& signal, const AnalogScale& scale,
                              int32_t first, int32_t last, int32_t left, int32_t step, int32_t y0) {
    // At a positive step every value has a slot of its own: the walk is as short as the trace.
    if (step >= -1 || !SummaryCurrent(signal)) {
        DrawAnalogCurve(dc, signal, scale, first, last, left, step, y0);
        return;
    }
    const int32_t d = dc.Down();
    const uint32_t* values = signal.Values();
    const CChangeIndex& changes = signal.Changes();
    const auto y = [&](uint32_t v) { return AnalogValueToY(v, scale, y0, d); };
    const int64_t k = -int64_t{step};
    const int64_t columns = (int64_t{last} - first + 1) / k;

    dc.MoveTo(left, y(values[first]));
    int32_t lowest = 0;
    int32_t highest = 0;
    for (int64_t c = 0; c < columns; ++c) {
        const auto start = static_cast<int32_t>(first + c * k);
        const auto end = static_cast<int32_t>(start + k);
        bool empty = c == 0;
        changes.CoverRange(
            values, start, end,
            [&](uint32_t lo, uint32_t hi) { return MappingBreaksWithin(scale, lo, hi); },
            [&](uint32_t lo, uint32_t hi) {
                const int32_t a = y(lo);
                const int32_t b = lo == hi ? a : y(hi);
                lowest = empty ? std::min(a, b) : std::min({lowest, a, b});
                highest = empty ? std::max(a, b) : std::max({highest, a, b});
                empty = false;
            });
        const auto x = static_cast<int32_t>(left + c);
        if (lowest != highest) {
            dc.MoveTo(x, lowest);
            dc.LineTo(x, highest);
        } else {
            dc.LineTo(x, lowest);
        }
        // The next bar starts where this one's last value lies, so the bars join.
        lowest = highest = y(values[end - 1]);
    }
}
