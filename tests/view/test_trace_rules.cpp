// SPDX-License-Identifier: GPL-3.0-or-later
// Traces, names and the paint order of the view, checked on the pixels of a rendered view:
// runs, labels, lanes and their numbers, frozen bands, the sample grid and the visible range.

#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Theme 1, the default of a signal: green.
constexpr QRgb kFill = qRgb(0, 50, 0) & 0xFFFFFF;
constexpr QRgb kLine = qRgb(0, 220, 0) & 0xFFFFFF;
constexpr QRgb kBlack = 0;
constexpr int kTop = 55; // the first row's top

std::vector<uint32_t> Runs(std::initializer_list<std::pair<uint32_t, int>> runs) {
    std::vector<uint32_t> v;
    for (const auto& [value, n] : runs) {
        v.insert(v.end(), n, value);
    }
    return v;
}

// Text is grey or white; theme 1 has no red at all, so red marks where text lies.
bool TextIn(const QImage& image, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qRed(image.pixel(x, y)) > 60) {
                return true;
            }
        }
    }
    return false;
}

bool ColourIn(const QImage& image, QRect area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Pixel(image, x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

class TraceRules : public ViewOnEmptyDocument {};

TEST_F(TraceRules, ARunOfThreeUnitsJoinsTheSolidBlockOneOfFiveIsOutlined) {
    AddSignal(doc, 8, Runs({{0, 20}, {1, 3}, {2, 20}, {3, 5}, {4, 20}}), false);
    view.SetZoom(1.2); // one pixel per sample
    const QImage image = Render();
    // The 3-unit run spans x 120..122: line colour only, no fill inside.
    for (int y = kTop + 3; y < kTop + 23; ++y) {
        for (int x = 120; x <= 122; ++x) {
            EXPECT_EQ(Pixel(image, x, y), kLine) << x << "," << y;
        }
    }
    // The 5-unit run spans x 143..147 and is filled inside its outline.
    EXPECT_TRUE(ColourIn(image, QRect(144, kTop + 8, 3, 10), kFill));
    EXPECT_EQ(Pixel(image, 110, kTop + 13), kFill);
    EXPECT_EQ(Pixel(image, 110, kTop + 3), kLine);
    EXPECT_EQ(Pixel(image, 110, kTop + 23), kLine);
}

TEST_F(TraceRules, ARunOfFiftyUnitsHasNoLabelOneOfFiftyOneHas) {
    AddSignal(doc, 8, Runs({{0x00, 51}, {0x11, 50}, {0x22, 60}}), false);
    view.SetZoom(1.2);
    const QImage image = Render();
    // Labels are centred at run start + width / 2, top at y0 + 5.
    EXPECT_TRUE(TextIn(image, QRect(125 - 12, kTop + 5, 24, 14)));
    EXPECT_FALSE(TextIn(image, QRect(176 - 12, kTop + 5, 24, 14)));
    EXPECT_FALSE(TextIn(image, QRect(151 - 12, kTop, 24, 26)));
    // The last drawn run ends at the left edge of the last sample (x 260): 59 wide, labelled.
    EXPECT_TRUE(TextIn(image, QRect(230 - 12, kTop + 5, 24, 14)));
}

TEST_F(TraceRules, ExpandedBusHasNumberedLanesWithTheHighestBitOnTop) {
    CSignal& bus = AddSignal(doc, 4, Runs({{0b1000, 100}}));
    AddSignal(doc, 1, Runs({{1, 100}})); // a one-bit signal is a single lane, never numbered
    view.SetZoom(1.2);
    const QImage image = Render();
    ASSERT_EQ(bus.RowHeight(), 4 * 18 + 26);
    for (int k = 0; k < 4; ++k) {
        const int laneTop = kTop + 28 + k * 18;
        if (k == 0) { // bit 3 of the field: high, filled
            EXPECT_EQ(Pixel(image, 150, laneTop + 3), kLine);
            EXPECT_EQ(Pixel(image, 150, laneTop + 8), kFill);
            EXPECT_EQ(Pixel(image, 150, laneTop + 13), kFill);
        } else { // low
            EXPECT_EQ(Pixel(image, 150, laneTop + 13), kLine) << k;
            EXPECT_EQ(Pixel(image, 150, laneTop + 8), kBlack) << k;
            EXPECT_EQ(Pixel(image, 150, laneTop + 3), kBlack) << k;
        }
        // The number sits right-aligned at x 96, its top at y0 + k * 18 + 25.
        const int numberTop = kTop + k * 18 + 25;
        EXPECT_TRUE(TextIn(image, QRect(84, numberTop, 12, 12))) << k;
        EXPECT_FALSE(TextIn(image, QRect(96, numberTop, 4, 12))) << k;
    }
    // No fifth number, and none beside the one-bit lane that follows at y 163.
    EXPECT_FALSE(TextIn(image, QRect(60, kTop + 4 * 18 + 25, 40, kTop + 98 - (4 * 18 + 25))));
    const int lane = kTop + 98 + 10;
    EXPECT_FALSE(TextIn(image, QRect(60, lane, 40, 16)));
    EXPECT_TRUE(TextIn(image, QRect(2, lane + 2, 30, 12))); // its name
    EXPECT_EQ(Pixel(image, 150, lane + 3), kLine);
}

TEST_F(TraceRules, AFrozenRowHasItsBandAcrossTheWholeWidth) {
    CSignal& frozen = AddSignal(doc, 1, {});
    frozen.m_freeze = true;
    AddSignal(doc, 1, Runs({{1, 100}}));
    view.SetZoom(1.2);
    const QImage image = Render();
    const QRgb band = qRgb(60, 40, 30) & 0xFFFFFF;
    for (const int x : {0, 99, 100, 500, 999}) {
        EXPECT_EQ(Pixel(image, x, kTop), band) << x;
        EXPECT_EQ(Pixel(image, x, kTop + 15), band) << x;
        EXPECT_EQ(Pixel(image, x, kTop + 16), kBlack) << x;
    }
    EXPECT_TRUE(TextIn(image, QRect(2, kTop + 2, 40, 12)));
    // A row without values does not hide the traces below it.
    EXPECT_EQ(Pixel(image, 150, kTop + 26 + 3), kLine);
    EXPECT_EQ(view.Layout().lastSample, 99);
}

TEST_F(TraceRules, SampleGridAppearsAboveStepTwenty) {
    struct Case {
        double zoom;
        bool grid;
    };
    for (const Case c : {Case{21.0, true}, Case{20.0, false}, Case{160.0, true}}) {
        view.SetZoom(c.zoom);
        const QImage image = Render();
        const int step = static_cast<int>(c.zoom);
        const QRgb grid = c.grid ? qRgb(50, 50, 50) & 0xFFFFFF : kBlack;
        EXPECT_EQ(Pixel(image, 100, 300), grid) << c.zoom;
        EXPECT_EQ(Pixel(image, 100 + step, kTop), grid) << c.zoom;
        EXPECT_EQ(Pixel(image, 100 + step, 399), grid) << c.zoom;
        EXPECT_EQ(Pixel(image, 100, kTop - 1), kBlack) << c.zoom;
        EXPECT_EQ(Pixel(image, 101, 300), kBlack) << c.zoom;
    }
}

TEST_F(TraceRules, VisibleRangeFollowsZoomWidthAndSampleCount) {
    struct Case {
        double zoom;
        int32_t first;
        int32_t step;
        int32_t last;
    } cases[] = {{20.0, 0, 20, 45}, {0.25, 0, -4, 3560}, {1.0, 0, -1, 890}, {0.4, 10, -3, 2680}};
    for (const Case& c : cases) {
        view.SetZoom(c.zoom);
        view.ScrollToSample(c.first);
        Render();
        EXPECT_EQ(view.Layout().step, c.step) << c.zoom;
        EXPECT_EQ(view.Layout().lastSample, c.last) << c.zoom;
        EXPECT_EQ(view.Layout().sampleCount, 0); // no signals: kept as it was
    }
    AddSignal(doc, 1, std::vector<uint32_t>(500, 0));
    view.SetZoom(20.0);
    view.ScrollToSample(0);
    Render();
    EXPECT_EQ(view.Layout().lastSample, 45);
    EXPECT_EQ(view.Layout().sampleCount, 500);
    view.ScrollToSample(480);
    Render();
    EXPECT_EQ(view.Layout().lastSample, 499);
    // Its trace: samples 480..499 at 20 pixels each.
    EXPECT_EQ(view.TraceRect(*doc.Signals().front()), (CRect{100, kTop, 500, kTop + 16}));
    EXPECT_EQ(view.NameRect(*doc.Signals().front()), (CRect{0, kTop, 100, kTop + 16}));
}

TEST_F(TraceRules, ASelectedSignalIsDrawnBrightWithAWidePen) {
    CSignal& s = AddSignal(doc, 1, Runs({{1, 100}}));
    s.m_selected = true;
    view.SetZoom(1.2);
    const QImage image = Render();
    const QRgb bright = qRgb(0, 255, 0) & 0xFFFFFF;
    EXPECT_EQ(Pixel(image, 150, kTop + 2), bright);
    EXPECT_EQ(Pixel(image, 150, kTop + 3), bright);
    EXPECT_EQ(Pixel(image, 150, kTop + 8), qRgb(0, 90, 0) & 0xFFFFFF);
}

TEST_F(TraceRules, ASignalWithoutValuesKeepsItsLastTraceRectangle) {
    CSignal& s = AddSignal(doc, 1, Runs({{1, 100}}));
    view.SetZoom(1.2);
    Render();
    const CRect drawn = view.TraceRect(s);
    EXPECT_EQ(drawn, (CRect{100, kTop, 200, kTop + 16}));
    s.SetValues(nullptr, 0);
    view.ScrollToSample(5);
    Render();
    EXPECT_EQ(view.TraceRect(s), drawn);
}

TEST_F(TraceRules, AFieldFarWiderThanTheWordPaintsOnlyWhatTheWindowShows) {
    // Only a file can hold such a width; its lanes above bit 31 show as low.
    CSignal& wide = AddSignal(doc, 1, Runs({{0xFFFFFFFF, 100}}));
    wide.SetField(0, 1 << 30);
    AddSignal(doc, 1, Runs({{1, 100}}));
    view.SetZoom(1.2);
    const QImage image = Render();
    EXPECT_EQ(Pixel(image, 150, kTop + 28 + 13), kLine); // lane 0, bit 2^30 - 1: low
    EXPECT_EQ(Pixel(image, 150, kTop + 28 + 3), kBlack);
    EXPECT_TRUE(TextIn(image, QRect(20, kTop + 25, 76, 12))); // its number
    EXPECT_EQ(Pixel(image, 150, 399 - 2), kBlack);
}

} // namespace
