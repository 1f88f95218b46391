// SPDX-License-Identifier: GPL-3.0-or-later
// The header band, the readout box and the flags on the pixels of a rendered view: the
// overview bar with its indicator, both rulers' tick tips, the box's size, lines and colour,
// and the trigger and marker flags blended over the traces.

#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr QRgb kBlack = 0;
constexpr QRgb kOverview = qRgb(120, 120, 120) & 0xFFFFFF;
constexpr QRgb kDark = qRgb(50, 50, 50) & 0xFFFFFF;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kFrozen = qRgb(60, 40, 30) & 0xFFFFFF;

// (A, R, G, B) blended source-over on an opaque pixel.
QRgb Blend(int a, int r, int g, int b, QRgb below) {
    const auto mix = [a](int src, int dst) { return (src * a + dst * (255 - a) + 127) / 255; };
    return qRgb(mix(r, qRed(below)), mix(g, qGreen(below)), mix(b, qBlue(below))) & 0xFFFFFF;
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// The box of pixels in area brighter than the given red level: where text lies.
std::optional<QRect> Ink(const QImage& image, QRect area, int above) {
    std::optional<QRect> box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qRed(image.pixel(x, y)) > above) {
                box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

int MaxRed(const QImage& image, QRect area) {
    int m = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            m = std::max(m, qRed(image.pixel(x, y)));
        }
    }
    return m;
}

class ViewHeader : public ViewOnEmptyDocument {};

TEST_F(ViewHeader, IndicatorShowsTheVisibleWindowOnTheOverviewBar) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    view.ScrollToSample(250);
    const QImage image = Render();
    ASSERT_EQ(view.Layout().lastSample, 295);
    ASSERT_EQ(view.Layout().sampleCount, 1000);
    // Row 24 lies below both rulers' marks: only the bars show there.
    EXPECT_EQ(Pixel(image, 324, 24), kOverview);
    EXPECT_EQ(Pixel(image, 325, 24), kDark);
    EXPECT_EQ(Pixel(image, 364, 24), kDark);
    EXPECT_EQ(Pixel(image, 365, 24), kOverview);
    EXPECT_EQ(Pixel(image, 999, 24), kOverview);
    EXPECT_EQ(Pixel(image, 500, 49), kDark);
    EXPECT_EQ(Pixel(image, 500, 27), kBlack); // between the bars
    // The header leaves the corner above the name column alone.
    EXPECT_FALSE(Ink(image, QRect(0, 0, 100, 54), 0));
    // Tick tips: the overview ruler's hundreds on y 23, the time ruler's 255, 260 ... on y 48.
    for (const int x : {190, 280, 370, 910}) {
        EXPECT_EQ(Pixel(image, x, 23), kWhite) << x;
    }
    for (const int x : {200, 300, 400, 900}) {
        EXPECT_EQ(Pixel(image, x, 48), kWhite) << x;
        EXPECT_EQ(Pixel(image, x, 49), kDark) << x;
    }
    // The time ruler's labels sit over its bar, above the tips.
    EXPECT_TRUE(Ink(image, QRect(190, 30, 21, 14), 100));
}

TEST_F(ViewHeader, WithoutCaptureTheOverviewIsAnEmptyStripAndTheTimeRulerStillLabels) {
    view.ScrollToSample(480);
    const QImage image = Render();
    EXPECT_EQ(view.Layout().sampleCount, 0);
    for (int x = 100; x < 1000; ++x) {
        for (int y = 5; y < 25; ++y) {
            ASSERT_EQ(Pixel(image, x, y), kOverview) << x << "," << y;
        }
    }
    // 480 ... 525 over the trace area: ticks at every 100 pixels from 200.
    EXPECT_EQ(Pixel(image, 200, 48), kWhite);
    EXPECT_EQ(Pixel(image, 900, 48), kWhite);
    EXPECT_TRUE(Ink(image, QRect(190, 30, 21, 14), 100));
}

class MarkerBox : public ViewHeader {
protected:
    void SetUp() override {
        ViewHeader::SetUp();
        // A frozen row far wider than its two samples: the box is seen against its colour.
        CSignal& s = AddSignal(doc, 8, {1, 2});
        s.m_freeze = true;
        doc.SetTriggerIndex(-100); // the trigger flag out of the way
    }
};

TEST_F(MarkerBox, TwoMarkersShowBothAndTheirDistance) {
    view.SetMarker1(120);
    view.SetMarker2(80);
    view.ScrollToSample(2000); // both flags out of the way
    const QImage image = Render();
    const QRgb box = Blend(220, 0, 0, 0, kFrozen);
    // 100 wide from client right - 105, 58 high from the header's 55 + 5.
    EXPECT_EQ(Pixel(image, 894, 62), kFrozen);
    EXPECT_TRUE(Near(Pixel(image, 895, 62), box));
    EXPECT_TRUE(Near(Pixel(image, 994, 62), box));
    EXPECT_EQ(Pixel(image, 995, 62), kFrozen);
    EXPECT_TRUE(Near(Pixel(image, 990, 60), box));
    EXPECT_EQ(Pixel(image, 990, 59), kFrozen);
    EXPECT_TRUE(Near(Pixel(image, 990, 117), box));
    EXPECT_EQ(Pixel(image, 990, 118), kFrozen);

    // Three lines from x = 900 at y = 65, 81 and 97: "M1: 120", "M2: 80", "D: 40".
    const auto m1 = Ink(image, QRect(895, 60, 100, 21), 100);
    const auto m2 = Ink(image, QRect(895, 81, 100, 16), 100);
    const auto d = Ink(image, QRect(895, 97, 100, 21), 100);
    ASSERT_TRUE(m1 && m2 && d);
    for (const QRect& line : {*m1, *m2, *d}) {
        EXPECT_GE(line.left(), 900);
        EXPECT_LE(line.left(), 902);
    }
    EXPECT_GE(m1->top(), 65);
    EXPECT_GE(m2->top(), 81);
    EXPECT_GE(d->top(), 97);
    // Each line starts with a capital: their ink tops lie 16 pixels apart, as the lines do.
    EXPECT_EQ(m2->top() - m1->top(), 16);
    EXPECT_EQ(d->top() - m2->top(), 16);
    EXPECT_GT(m1->right(), m2->right()); // "M1: 120" is longer than "M2: 80"
    EXPECT_GT(m2->right(), d->right());  // ... which is longer than "D: 40"
}

TEST_F(MarkerBox, OneMarkerShowsOneLineInAShorterBox) {
    view.SetMarker2(80);
    view.ScrollToSample(2000);
    const QImage image = Render();
    const QRgb box = Blend(220, 0, 0, 0, kFrozen);
    EXPECT_TRUE(Near(Pixel(image, 990, 85), box));
    EXPECT_EQ(Pixel(image, 990, 86), kFrozen);
    const auto line = Ink(image, QRect(895, 60, 100, 26), 100);
    ASSERT_TRUE(line);
    EXPECT_GE(line->top(), 65);
    EXPECT_FALSE(Ink(image, QRect(895, 86, 100, 40), 100));
}

TEST_F(MarkerBox, ClearMarkersRemovesTheBox) {
    view.SetMarker1(3);
    view.SetMarker2(4);
    view.ScrollToSample(2000);
    EXPECT_TRUE(Near(Pixel(Render(), 990, 85), Blend(220, 0, 0, 0, kFrozen)));
    view.OnClearMarkers();
    EXPECT_EQ(view.Marker1(), -1);
    EXPECT_EQ(view.Marker2(), -1);
    EXPECT_EQ(Pixel(Render(), 990, 85), kFrozen);
}

TEST_F(MarkerBox, TextTakesTheColourTheTracesLeft) {
    view.SetMarker1(1);
    view.ScrollToSample(2000);
    const QRect text(895, 60, 100, 26);
    // The unselected bus set grey.
    EXPECT_EQ(MaxRed(Render(), text), 200);
    // An analog trace last: its value ruler leaves white.
    CSignal& a = AddSignal(doc, 8, {1, 2});
    a.m_analog = true;
    EXPECT_EQ(MaxRed(Render(), text), 255);
}

TEST_F(ViewHeader, TriggerFlagStandsAtItsSampleOverTheTraces) {
    doc.SetTriggerIndex(500);
    view.ScrollToSample(480);
    view.ScrollRows(-30); // the flags do not follow the rows
    const QImage image = Render();
    const QRgb box = Blend(200, 100, 100, 100, kBlack);
    EXPECT_EQ(Pixel(image, 480, 57), kBlack);
    EXPECT_TRUE(Near(Pixel(image, 481, 57), box));
    EXPECT_TRUE(Near(Pixel(image, 518, 57), box));
    EXPECT_EQ(Pixel(image, 519, 57), kBlack);
    EXPECT_TRUE(Near(Pixel(image, 485, 79), box));
    EXPECT_EQ(Pixel(image, 485, 80), kBlack);
    EXPECT_EQ(Pixel(image, 485, 54), Pixel(image, 530, 54)); // nothing above the header's end
    // The line, 3 wide, from y = 80 to the bottom.
    const QRgb line = Blend(70, 127, 255, 255, kBlack);
    for (const int y : {80, 200, 399}) {
        EXPECT_EQ(Pixel(image, 498, y), kBlack) << y;
        EXPECT_TRUE(Near(Pixel(image, 499, y), line)) << y;
        EXPECT_TRUE(Near(Pixel(image, 501, y), line)) << y;
        EXPECT_EQ(Pixel(image, 502, y), kBlack) << y;
    }
    // "T" in white, centred on the flag, its top at the header's end.
    const auto t = Ink(image, QRect(481, 55, 38, 25), 200);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->center().x(), 500, 3);
    EXPECT_GE(t->top(), 55);
}

TEST_F(ViewHeader, MarkerFlagsAreDrawnLikeTheTriggerWithTheirOwnPen) {
    doc.SetTriggerIndex(-100);
    view.SetMarker1(12);
    view.SetMarker2(30);
    const QImage image = Render();
    const QRgb line = Blend(80, 255, 255, 127, kBlack);
    for (const int x : {340, 700}) {
        EXPECT_TRUE(Near(Pixel(image, x, 200), line)) << x;
        EXPECT_TRUE(Near(Pixel(image, x - 1, 80), line)) << x;
        EXPECT_EQ(Pixel(image, x + 2, 200), kBlack) << x;
        EXPECT_TRUE(Near(Pixel(image, x - 19, 60), Blend(200, 100, 100, 100, kBlack))) << x;
        const auto label = Ink(image, QRect(x - 19, 55, 38, 25), 200);
        ASSERT_TRUE(label) << x;
        EXPECT_NEAR(label->center().x(), x, 3);
    }
}

} // namespace
