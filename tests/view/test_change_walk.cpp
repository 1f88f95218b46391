// SPDX-License-Identifier: GPL-3.0-or-later
// The bus row, the lanes and the analog curve drawn from the change summary give exactly the
// pixels of the walks that visit every sample: for random and structured values, at every kind of
// step, with the first visible sample on and off the summary's node boundaries, on screen and on
// paper.

#include "model/ChangeIndex.h"
#include "tests/support/TraceWalk.h"
#include "tests/view/ViewTestSupport.h"
#include "view/ChangeWalk.h"
#include "view/DC.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

namespace {

constexpr int32_t kSteps[] = {160, 21, 20, 4, 1, -1, -2, -3, -4, -64, -4096};
constexpr int32_t kWidth = 400; // units of trace drawn
constexpr int32_t kLongest = 4096 * kWidth;
// A node of the summary's second level above its blocks starts here; one sample on lies
// inside every node.
constexpr int32_t kOnBoundary = CChangeIndex::kBlock * CChangeIndex::kFan * CChangeIndex::kFan;
constexpr int32_t kFirsts[] = {0, kOnBoundary, kOnBoundary + 37};
// Enough values for the widest step from the last first sample; that range ends on the last.
constexpr int32_t kCount = kOnBoundary + 37 + kLongest + 1;

struct Pattern {
    std::string name;
    std::function<uint32_t(int32_t)> value;
};

std::vector<Pattern> Patterns() {
    auto rng = std::make_shared<std::mt19937>(11);
    // Runs of random length around the 3-unit threshold at every step, random values.
    auto runs = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(kCount));
    {
        std::mt19937 r(5);
        uint32_t v = 0;
        int32_t left = 0;
        for (auto& x : *runs) {
            if (left-- <= 0) {
                v = r() & 0xFF;
                const int32_t scales[] = {1, 2, 3, 4, 5, 64, 192, 320, 4096, 12288, 20480};
                left = scales[r() % 11] + static_cast<int32_t>(r() % 3) - 1;
            }
            x = v;
        }
    }
    return {
        {"random", [rng](int32_t) { return (*rng)() & 0xFF; }},
        {"runs", [runs](int32_t i) { return (*runs)[static_cast<size_t>(i)]; }},
        {"constant", [](int32_t) { return 0xA5u; }},
        {"toggling", [](int32_t i) { return static_cast<uint32_t>(i & 1) * 0xFFu; }},
        {"counter", [](int32_t i) { return static_cast<uint32_t>(i) & 0xFF; }},
        {"bursts", [rng](int32_t i) { return (i / 1000) % 97 == 3 ? (*rng)() & 0xFF : 0x3Cu; }},
        {"one change", [](int32_t i) { return i < kCount / 3 ? 0x0Fu : 0xF0u; }},
        {"values wider than the field", [rng](int32_t) { return (*rng)() & 0x1FF; }},
        {"change on a power of two",
         [](int32_t i) { return i < (1 << 20)       ? 0x81u
                                : i < (1 << 20) + 1 ? 0x7Eu
                                                    : 0x81u; }},
    };
}

// Where the trace is drawn, and with which pen: the selected signal's pen is 2 units wide, and
// a printer's pixels are finer than the page's 0.1 mm units, so the pens there are wider still
// and every unit is rounded to pixels.
struct Surface {
    const char* name;
    bool print;
    int dotsPerMeter;
    int32_t pen;
};

constexpr Surface kScreen{"screen", false, 10000, 1};
// On paper one device pixel is 0.1 mm, the page's unit.
constexpr Surface kPrint{"print", true, 10000, 1};
constexpr Surface kWidePens[] = {
    {"screen, selected", false, 10000, 2},
    {"print, selected", true, 10000, 2},
    {"print at 600 dpi", true, 23622, 1},
    {"print at 600 dpi, selected", true, 23622, 2},
};

struct Stroke {
    const char* name;
    // Draws with either walk: the reference or the one from the summary.
    std::function<void(CDC&, const CSignal&, int32_t, int32_t, int32_t, int32_t, int32_t, bool)>
        draw;
};

std::vector<Stroke> Strokes() {
    const QRgb fill = qRgb(0, 90, 0);
    const QRgb line = qRgb(0, 255, 0);
    const auto lane = [=](uint32_t mask) {
        return [=](CDC& dc, const CSignal& s, int32_t first, int32_t last, int32_t left,
                   int32_t step, int32_t y0, bool summary) {
            (summary ? DrawLaneByChanges : DrawLane)(dc, s, first, last, left, step, y0, mask, fill,
                                                     line);
        };
    };
    const auto analog = [](AnalogScale scale) {
        return [=](CDC& dc, const CSignal& s, int32_t first, int32_t last, int32_t left,
                   int32_t step, int32_t y0, bool summary) {
            (summary ? DrawAnalogCurveByChanges : DrawAnalogCurve)(dc, s, scale, first, last, left,
                                                                   step, y0);
        };
    };
    return {
        {"bus",
         [=](CDC& dc, const CSignal& s, int32_t first, int32_t last, int32_t left, int32_t step,
             int32_t y0, bool summary) {
             (summary ? DrawBusRowByChanges : DrawBusRow)(dc, s, first, last, left, step, y0, fill,
                                                          line);
         }},
        {"lane of bit 0", lane(1)},
        {"lane of bit 7", lane(0x80)},
        {"lane of a bit the field lacks", lane(0x100)},
        {"analog", analog(AnalogScale{false, 8, 0xFF, 0, 255, 30})},
        {"analog, signed", analog(AnalogScale{true, 8, 0xFF, -100, 100, 30})},
        // The difference from the minimum wraps between the values 47 and 48.
        {"analog, difference wrapping", analog(AnalogScale{false, 8, 0xFF, -2147483600, 200, 30})},
        {"analog, empty range", analog(AnalogScale{false, 8, 0xFF, 9, 9, 30})},
    };
}

QImage Draw(const Stroke& stroke, const CSignal& s, int32_t first, int32_t last, int32_t step,
            const Surface& surface, bool summary) {
    const bool print = surface.print;
    const int32_t left = print ? 300 : 100;
    const int scale = (surface.dotsPerMeter + 9999) / 10000;
    QImage image((left + kWidth + 40) * scale, 40 * scale, QImage::Format_RGB32);
    image.setDotsPerMeterX(surface.dotsPerMeter);
    image.setDotsPerMeterY(surface.dotsPerMeter);
    image.fill(print ? Qt::white : Qt::black);
    QPainter painter(&image);
    CDC dc(painter, print);
    dc.SetMapMode(print ? MapMode::LoMetric : MapMode::Text);
    dc.SelectObject(CFont::PointFont(80, QStringLiteral("Verdana")));
    dc.SetTextAlign(TextAlign::Center);
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(qRgb(255, 255, 255));
    dc.SelectObject(CPen{qRgb(0, 255, 0), surface.pen});
    stroke.draw(dc, s, first, last, left, step, print ? -4 : 4, summary);
    painter.end();
    return image;
}

std::string FirstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return "no difference";
}

class ChangeWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
};

TEST_F(ChangeWalk, DrawsThePixelsOfTheWalkOverEverySample) {
    std::vector<uint32_t> values(static_cast<size_t>(kCount));
    for (const Pattern& pattern : Patterns()) {
        for (int32_t i = 0; i < kCount; ++i) {
            values[static_cast<size_t>(i)] = pattern.value(i);
        }
        CKorvaneDoc doc;
        doc.RemoveAllSignals();
        const CSignal& s = AddSignal(doc, 8, values);
        for (int32_t step : kSteps) {
            const int64_t visible = step > 0 ? kWidth / step + 1 : int64_t{kWidth} * -step;
            for (int32_t first : kFirsts) {
                const auto last =
                    static_cast<int32_t>(std::min<int64_t>(first + visible, kCount - 1));
                for (const Surface& surface : {kScreen, kPrint}) {
                    for (const Stroke& stroke : Strokes()) {
                        const QImage walk = Draw(stroke, s, first, last, step, surface, false);
                        const QImage fast = Draw(stroke, s, first, last, step, surface, true);
                        ASSERT_TRUE(walk == fast)
                            << pattern.name << ", " << stroke.name << ", step " << step
                            << ", samples " << first << ".." << last << ", " << surface.name << ": "
                            << FirstDifference(walk, fast);
                    }
                }
            }
        }
    }
}

// Wider pens reach past the column of their line, where a short cut over lines that a later
// fill covers would show: the selected pen on screen and on paper, and a printer whose pixels
// are finer than the page's units.
TEST_F(ChangeWalk, WidePensAndFinePrinterPixels) {
    std::vector<uint32_t> values(static_cast<size_t>(kCount));
    const std::vector<Pattern> patterns = Patterns();
    const std::vector<Stroke> strokes = Strokes();
    for (const char* name : {"runs", "bursts", "counter"}) {
        const Pattern& pattern = *std::find_if(patterns.begin(), patterns.end(),
                                               [&](const Pattern& p) { return p.name == name; });
        for (int32_t i = 0; i < kCount; ++i) {
            values[static_cast<size_t>(i)] = pattern.value(i);
        }
        CKorvaneDoc doc;
        doc.RemoveAllSignals();
        const CSignal& s = AddSignal(doc, 8, values);
        for (int32_t step : {4, 1, -2, -3, -64, -4096}) {
            const int64_t visible = step > 0 ? kWidth / step + 1 : int64_t{kWidth} * -step;
            const int32_t first = kOnBoundary + 37;
            const auto last = static_cast<int32_t>(std::min<int64_t>(first + visible, kCount - 1));
            for (const Surface& surface : kWidePens) {
                for (const Stroke& stroke : {strokes[0], strokes[1], strokes[2], strokes[4]}) {
                    const QImage walk = Draw(stroke, s, first, last, step, surface, false);
                    const QImage fast = Draw(stroke, s, first, last, step, surface, true);
                    ASSERT_TRUE(walk == fast)
                        << pattern.name << ", " << stroke.name << ", step " << step << ", "
                        << surface.name << ": " << FirstDifference(walk, fast);
                }
            }
        }
    }
}

// The walks meet a single visible sample, and a range that ends exactly at the data's end.
TEST_F(ChangeWalk, OneVisibleSampleAndTheLastSampleOfTheData) {
    CKorvaneDoc doc;
    doc.RemoveAllSignals();
    const CSignal& s = AddSignal(doc, 8, {1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5});
    for (int32_t step : kSteps) {
        for (const auto& [first, last] : {std::pair{0, 0}, {10, 10}, {3, 10}, {0, 10}}) {
            for (const Stroke& stroke : Strokes()) {
                const QImage walk = Draw(stroke, s, first, last, step, kScreen, false);
                const QImage fast = Draw(stroke, s, first, last, step, kScreen, true);
                ASSERT_TRUE(walk == fast)
                    << stroke.name << ", step " << step << ", samples " << first << ".." << last
                    << ": " << FirstDifference(walk, fast);
            }
        }
    }
}

// Where a group of values lies across a point at which the value-to-y mapping jumps, the group's
// lowest and highest values are not its lowest and highest y: the curve must still be the
// walk's. The values sit on both sides of each jump, and right on it.
TEST_F(ChangeWalk, AnalogGroupsAcrossTheJumpsOfTheMapping) {
    const struct {
        const char* name;
        int32_t numBits;
        std::vector<uint32_t> cycle;
        AnalogScale scale;
    } cases[] = {
        // The difference from the minimum wraps between 0x7FFFFFFF and 0x80000000.
        {"difference wrapping",
         32,
         {0x60000000u, 0x7FFFFFFFu, 0x80000000u, 0x10u, 0x60000000u},
         AnalogScale{false, 32, 0xFFFFFFFFu, 0, 0x7FFFFFFF, 30}},
        // Values with bits beyond the signed field: 0x100 reads as 256, 0x17F as -129.
        {"beyond a signed field",
         8,
         {0x7Fu, 0x100u, 0x17Fu, 0x7Fu, 0x17Fu},
         AnalogScale{true, 8, 0xFFu, -1000, 1000, 30}},
        // Sign extension within the field: 0x80 is -128, below 0x7F.
        {"signed field",
         8,
         {0x7Fu, 0x80u, 0x00u, 0xFFu},
         AnalogScale{true, 8, 0xFFu, -200, 200, 30}},
    };
    std::mt19937 rng(9);
    for (const auto& c : cases) {
        std::vector<uint32_t> values(20000);
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = c.cycle[(i + rng() % 3) % c.cycle.size()];
        }
        CKorvaneDoc doc;
        doc.RemoveAllSignals();
        const CSignal& s = AddSignal(doc, c.numBits, values);
        const Stroke stroke{c.name, [&](CDC& dc, const CSignal& sig, int32_t first, int32_t last,
                                        int32_t left, int32_t step, int32_t y0, bool summary) {
                                (summary ? DrawAnalogCurveByChanges : DrawAnalogCurve)(
                                    dc, sig, c.scale, first, last, left, step, y0);
                            }};
        for (int32_t step : {-2, -3, -64, -129}) {
            for (const Surface& surface : {kScreen, kPrint}) {
                const int32_t last = std::min<int32_t>(19999, 5 + kWidth * -step);
                const QImage walk = Draw(stroke, s, 5, last, step, surface, false);
                const QImage fast = Draw(stroke, s, 5, last, step, surface, true);
                ASSERT_TRUE(walk == fast)
                    << c.name << ", step " << step << ": " << FirstDifference(walk, fast);
            }
        }
    }
}

} // namespace
