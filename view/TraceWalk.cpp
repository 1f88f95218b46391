/*
 * Draws traces by visiting each sample once while x moves along with it. The bus row and the lane
 * share one scheme: a run is held until a sample differs, then painted if wider than 3 units, or
 * else left to the dense block that starts at denseStart. A wide run fills the block before it,
 * and a last fill after the loop covers what is still pending. The curve has no runs: it joins
 * values by lines, or gathers them into one bar per unit.
 */
#include "view/TraceWalk.h"

#include "model/Signal.h"

#include <QString>

#include <algorithm>

#include <string>

namespace {
// x of the next sample: step units on, or one unit after every k-th sample for a step -k.
class Advance {
public:
    explicit Advance(int32_t step) : m_step(step) {}
    // Call once per sample, after its x has been used. At step -3 two calls leave x alone and the
    // third adds 1.
    void Next(int32_t& x) {
        if (m_step > 0) {
            x += m_step;
        } else if (++m_counter == -m_step) {
            m_counter = 0;
            ++x;
        }
    }

private:
    int32_t m_step;
    int32_t m_counter = 0;
};
} // namespace

void DrawBusRow(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                int32_t step, int32_t y0, QRgb fill, QRgb line) {
    const int32_t d = dc.Down();
    const int32_t upper = y0 + d * 3;
    const int32_t lower = y0 + d * (signal.m_busHeight - 3);
    const int32_t fillTop = y0 + d * 3;
    const int32_t fillHeight = d * (signal.m_busHeight - 6);
    const uint32_t* values = signal.Values();

    int32_t x = left;
    int32_t runStart = left;
    int32_t denseStart = left;
    uint32_t runValue = values[first];
    bool firstRun = true;
    Advance advance(step);
    std::u16string text;
    for (int32_t i = first; i <= last; ++i) {
        // x is still the left edge of sample i here, so a run ends where the differing sample
        // begins. The last sample closes the pending run too, but its own slot is not drawn: four
        // equal samples at step 10 from x = 0 end at 30.
        if (values[i] != runValue || i == last) {
            const int32_t w = x - runStart;
            if (w > 3) {
                // Narrow runs leave denseStart alone, so the block grows until a wide run comes.
                // From x = 100 at step 2, with changes at samples 1, 2 and 6, the block covers 100
                // to 104 and the wide run 104 to 112. After a wide run the block is 0 units wide.
                dc.FillSolidRect(denseStart, fillTop, runStart - denseStart, fillHeight, line);
                denseStart = x;
                if (w > 1) {
                    dc.FillSolidRect(runStart + 1, fillTop, w, fillHeight, fill);
                }
                if (firstRun) {
                    dc.MoveTo(runStart, lower);
                    dc.LineTo(x - 3, lower);
                    dc.MoveTo(runStart, upper);
                    dc.LineTo(x - 3, upper);
                    firstRun = false;
                } else {
                    // The two outlines cross around the change, from 3 units before it to 3 after,
                    // which is why the horizontal lines stop at x - 3.
                    dc.MoveTo(runStart - 3, upper);
                    dc.LineTo(runStart + 3, lower);
                    dc.LineTo(x - 3, lower);
                    dc.MoveTo(runStart - 3, lower);
                    dc.LineTo(runStart + 3, upper);
                    dc.LineTo(x - 3, upper);
                }
                if (w > 50) {
                    // A radix the formatter does not know labels the run with nothing.
                    text.clear();
                    signal.FormatValue(text, runValue);
                    dc.TextOut(runStart + w / 2, y0 + d * 5, QString::fromStdU16String(text));
                }
            }
            runStart = x;
            runValue = values[i];
        }
        advance.Next(x);
    }
    dc.FillSolidRect(denseStart, fillTop, runStart - denseStart, fillHeight, line);
}

int32_t DrawLane(CDC& dc, const CSignal& signal, int32_t first, int32_t last, int32_t left,
                 int32_t step, int32_t y0, uint32_t mask, QRgb fill, QRgb line) {
    // The visible range can be empty for a short signal; values[first] must not be read then, but
    // the caller still gets the height.
    if (first > last) {
        return signal.m_laneHeight;
    }
    const int32_t d = dc.Down();
    const int32_t high = y0 + d * 3;
    const int32_t low = y0 + d * (signal.m_laneHeight - 3);
    const int32_t fillTop = y0 + d * 3;
    const int32_t denseHeight = d * (signal.m_laneHeight - 6);
    const int32_t highHeight = d * (signal.m_laneHeight - 4);
    const uint32_t* values = signal.Values();

    int32_t x = left;
    int32_t runStart = left;
    int32_t denseStart = left;
    bool bit = (values[first] & mask) != 0;
    Advance advance(step);
    for (int32_t i = first; i <= last; ++i) {
        const bool next = (values[i] & mask) != 0;
        // Only the masked bit is compared, so changes in the other bits do not end a run.
        if (next != bit || i == last) {
            if (x > runStart + 3) {
                dc.FillSolidRect(denseStart, fillTop, runStart - denseStart, denseHeight, line);
                if (bit && x - runStart > 1) {
                    dc.FillSolidRect(runStart + 1, fillTop, x - runStart, highHeight, fill);
                }
                dc.MoveTo(runStart, bit ? high : low);
                dc.LineTo(x, bit ? high : low);
                dc.LineTo(x, next ? high : low);
                denseStart = x;
            } else {
                // A narrow run gets a stroke for each of its first two units; a run of 0 units
                // draws nothing. The dense block is painted over these later.
                if (runStart < x) {
                    dc.MoveTo(runStart, high);
                    dc.LineTo(runStart, low);
                }
                if (runStart + 1 < x) {
                    dc.MoveTo(runStart + 1, high);
                    dc.LineTo(runStart + 1, low);
                }
            }
            bit = next;
            runStart = x;
        }
        advance.Next(x);
    }
    // The loop's last pass moved runStart to the last sample's x, so this covers the narrow runs
    // since the last wide one.
    dc.FillSolidRect(denseStart, fillTop, runStart - denseStart, denseHeight, line);
    return signal.m_laneHeight;
}

void DrawAnalogCurve(CDC& dc, const CSignal& signal, const AnalogScale& scale, int32_t first,
                     int32_t last, int32_t left, int32_t step, int32_t y0) {
    const int32_t d = dc.Down();
    const uint32_t* values = signal.Values();
    int32_t x = left;
    dc.MoveTo(x, AnalogValueToY(values[first], scale, y0, d));
    if (step > 0) {
        for (int32_t i = first; i <= last; ++i) {
            // x moves before the line is drawn, so a value lies at the right end of its slot and
            // the first slot is level.
            x += step;
            dc.LineTo(x, AnalogValueToY(values[i], scale, y0, d));
        }
        return;
    }
    const int32_t k = -step;
    int32_t inGroup = 0;
    int32_t lowest = 0;
    int32_t highest = 0;
    bool empty = true;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t y = AnalogValueToY(values[i], scale, y0, d);
        // Only the first group starts empty; later ones start from the previous y. At step -3 the
        // y values 10, 14, 12, 15, 16, 13 give bars 10 to 14 and 12 to 16.
        lowest = empty ? y : std::min(lowest, y);
        highest = empty ? y : std::max(highest, y);
        empty = false;
        if (++inGroup < k) {
            continue;
        }
        if (lowest != highest) {
            dc.MoveTo(x, lowest);
            dc.LineTo(x, highest);
        } else {
            dc.LineTo(x, lowest);
        }
        ++x;
        // The next bar starts where this one's last value lies, so the bars join.
        lowest = y;
        highest = y;
        inGroup = 0;
    }
}
