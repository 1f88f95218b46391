// SPDX-License-Identifier: GPL-3.0-or-later
// Analog traces on the pixels: the curve at a positive step, one bar per unit at a negative
// step joined group to group, the empty range on the top edge, one-bit signals as a lane, the
// value ruler in the name column, and the printed variant inside its own row.

#include "tests/view/ViewTestSupport.h"
#include "view/DC.h"
#include "view/TraceDraw.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr QRgb kBand = qRgb(30, 30, 30) & 0xFFFFFF;
constexpr QRgb kCurve = qRgb(0, 220, 0) & 0xFFFFFF;         // theme 1, unselected
constexpr QRgb kCurveSelected = qRgb(0, 255, 0) & 0xFFFFFF; // theme 1, selected
constexpr QRgb kBlack = 0;
constexpr int kTop = 100;

class AnalogDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        doc.RemoveAllSignals();
        image.fill(Qt::black);
    }

    CSignal& Analog(int32_t numBits, const std::vector<uint32_t>& values) {
        CSignal& s = AddSignal(doc, numBits, values);
        s.m_analog = true;
        return s;
    }

    // Draws the signal's trace of samples first..last at the row top y = 100.
    int32_t Draw(const CSignal& s, int32_t first, int32_t last, int32_t step) {
        QPainter painter(&image);
        CDC dc(painter);
        dc.SelectObject(CFont::PointFont(80, "Verdana"));
        dc.SetTextAlign(TextAlign::Center);
        dc.SetBkMode(BkMode::Transparent);
        const int32_t h = DrawTrace(dc, s, first, last, step, kTop, TraceMedium::Screen, rect);
        textColor = dc.GetTextColor();
        pen = dc.GetCurrentPen();
        return h;
    }

    CKorvaneDoc doc;
    QImage image{600, 400, QImage::Format_RGB32};
    CRect rect;
    QRgb textColor = 0;
    CPen pen;
};

TEST_F(AnalogDraw, PositiveStepPlotsEachValueAtTheEndOfItsSlot) {
    const CSignal& s = Analog(12, {0, 1024, 0});
    EXPECT_EQ(Draw(s, 0, 2, 20), 50);
    EXPECT_EQ(rect, (CRect{100, 100, 160, 150}));
    // The first slot is a level line from the left edge at value 0, y 150.
    for (int x = 100; x < 120; ++x) {
        EXPECT_EQ(Pixel(image, x, 150), kCurve) << x;
    }
    // Up to (140, 100), and down to (160, 150), whose end point is left out.
    EXPECT_EQ(Pixel(image, 140, 100), kCurve);
    EXPECT_EQ(Pixel(image, 160, 150), kBlack);
    for (int y = 101; y < 150; ++y) {
        const auto on = [&](int x0, int x1) {
            for (int x = x0; x <= x1; ++x) {
                if (Pixel(image, x, y) == kCurve) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(on(120, 140)) << "rising, row " << y;
        EXPECT_TRUE(on(140, 160)) << "falling, row " << y;
    }
    // The band behind the curve, and the pen and state put back.
    EXPECT_EQ(Pixel(image, 110, 120), kBand);
    EXPECT_EQ(Pixel(image, 159, 120), kBand);
    EXPECT_EQ(Pixel(image, 160, 120), kBlack);
    EXPECT_EQ(pen.color, CPen{}.color);
}

TEST_F(AnalogDraw, NegativeStepDrawsOneJoinedBarPerUnit) {
    const CSignal& s = Analog(12, {0, 0, 1024, 0, 512, 512, 512, 512, 1024, 1024, 1024});
    Draw(s, 0, 10, -4);
    // 11 values at 4 per unit: two units; the last three values make no bar.
    EXPECT_EQ(rect, (CRect{100, 100, 102, 150}));
    for (int y = 100; y < 150; ++y) {
        EXPECT_EQ(Pixel(image, 100, y), kCurve) << y;
    }
    // The second group starts from the first one's last value, 0 at y 150.
    for (int y = 125; y < 150; ++y) {
        EXPECT_EQ(Pixel(image, 101, y), kCurve) << y;
    }
    EXPECT_EQ(Pixel(image, 101, 124), kBand);
    EXPECT_EQ(Pixel(image, 100, 150), kBlack);
    EXPECT_EQ(Pixel(image, 102, 100), kBlack);
}

TEST_F(AnalogDraw, EqualGroupsJoinByALevelLine) {
    const CSignal& s = Analog(12, std::vector<uint32_t>(12, 512));
    Draw(s, 0, 11, -3);
    EXPECT_EQ(Pixel(image, 100, 125), kCurve);
    EXPECT_EQ(Pixel(image, 102, 125), kCurve);
    EXPECT_EQ(Pixel(image, 103, 125), kBand); // the last end point is left out
    EXPECT_EQ(Pixel(image, 101, 124), kBand);
    EXPECT_EQ(Pixel(image, 101, 126), kBand);
}

TEST_F(AnalogDraw, EmptyRangePutsTheCurveOnTheTopEdge) {
    CSignal& s = Analog(12, {5, 900, 3, 4000});
    s.m_min = 300;
    s.m_max = 300;
    Draw(s, 0, 3, 20);
    for (int x = 100; x < 180; ++x) {
        EXPECT_EQ(Pixel(image, x, 100), kCurve) << x;
    }
    EXPECT_EQ(Pixel(image, 130, 101), kBand);
}

TEST_F(AnalogDraw, SelectedCurveIsWiderAndBrighter) {
    CSignal& s = Analog(12, {0, 0});
    s.m_selected = true;
    Draw(s, 0, 1, 20);
    EXPECT_EQ(Pixel(image, 110, 150), kCurveSelected);
    EXPECT_EQ(Pixel(image, 110, 149), kCurveSelected);
    EXPECT_EQ(textColor, qRgb(255, 255, 255));
}

TEST_F(AnalogDraw, UnselectedLeavesTheRulersWhiteTextColour) {
    // The band text colour is grey; the value ruler sets white and does not put it back.
    const CSignal& s = Analog(12, {0, 0});
    Draw(s, 0, 1, 20);
    EXPECT_EQ(textColor, qRgb(255, 255, 255));
}

TEST_F(AnalogDraw, OneBitSignalIsALaneOnTheBand) {
    const CSignal& s = Analog(1, {0, 0, 0, 1, 1, 1});
    EXPECT_EQ(Draw(s, 0, 5, 20), 16);
    EXPECT_EQ(rect, (CRect{100, 100, 220, 116}));
    EXPECT_EQ(Pixel(image, 130, 113), kCurve); // low level at y0 + 13
    EXPECT_EQ(Pixel(image, 130, 108), kBand);  // the band under a low run
    EXPECT_EQ(Pixel(image, 190, 103), kCurve); // high level at y0 + 3
    EXPECT_EQ(Pixel(image, 130, 116), kBlack);
    // Too short for a single label: no ruler marks in the name column.
    for (int y = 95; y < 125; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(Pixel(image, x, y), kBlack) << x << "," << y;
        }
    }
}

TEST_F(AnalogDraw, ValueRulerStandsInTheNameColumn) {
    CSignal& s = Analog(12, std::vector<uint32_t>(40, 0));
    s.m_graphHeight = 200;
    s.m_min = -100;
    s.m_max = 100;
    Draw(s, 0, 39, 5);
    bool tip = false;
    bool label = false;
    for (int y = 100; y < 300; ++y) {
        tip = tip || (Pixel(image, 99, y) == 0xFFFFFF && Pixel(image, 100, y) == 0xFFFFFF);
        for (int x = 70; x < 95; ++x) {
            label = label || Pixel(image, x, y) != kBlack;
        }
    }
    EXPECT_TRUE(tip);
    EXPECT_TRUE(label);
    // Nothing of the ruler above or below the graph's rows.
    for (int x = 0; x < 100; ++x) {
        EXPECT_EQ(Pixel(image, x, 60), kBlack);
        EXPECT_EQ(Pixel(image, x, 340), kBlack);
    }
}

TEST_F(AnalogDraw, FirstPastLastDrawsBandAndRulerOnly) {
    const CSignal& s = Analog(12, {0, 1024});
    Draw(s, 1, 0, 20);
    EXPECT_EQ(rect, (CRect{100, 100, 100, 150}));
    EXPECT_EQ(Pixel(image, 100, 150), kBlack);
    EXPECT_EQ(Pixel(image, 100, 125), kBlack);
}

TEST_F(AnalogDraw, PrintedCurveStaysInItsRow) {
    // 254 dots per inch: one device pixel per 0.1 mm, y downwards on the device.
    QImage page(2000, 1000, QImage::Format_RGB32);
    page.setDotsPerMeterX(10000);
    page.setDotsPerMeterY(10000);
    page.fill(Qt::white);
    CSignal& s = Analog(12, {0, 1024, 512, 0});
    s.m_graphHeight = 300;
    {
        QPainter painter(&page);
        CDC dc(painter, true);
        dc.SetMapMode(MapMode::LoMetric);
        DrawTrace(dc, s, 0, 3, 100, -200, TraceMedium::Print, rect);
    }
    // The row runs from logical y -200 down the page to -500: device rows 200..499.
    EXPECT_EQ(rect, (CRect{300, -500, 700, -200}));
    EXPECT_EQ(Pixel(page, 350, 300), qRgb(250, 250, 250) & 0xFFFFFF);
    EXPECT_EQ(Pixel(page, 350, 199), 0xFFFFFFu);
    EXPECT_EQ(Pixel(page, 350, 501), 0xFFFFFFu);
    const QRgb ink = qRgb(0, 64, 0) & 0xFFFFFF; // theme 1's print line
    // Value 0 at the row's lower edge (device 500), 1024 at its top edge (device 200).
    EXPECT_EQ(Pixel(page, 350, 500), ink);
    EXPECT_EQ(Pixel(page, 500, 200), ink);
    EXPECT_EQ(Pixel(page, 600, 350), ink);
}

} // namespace
