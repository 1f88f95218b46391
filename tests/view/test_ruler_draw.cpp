// SPDX-License-Identifier: GPL-3.0-or-later
// The ruler on the pixels: triangles with their tips on the axis, halfway and minor ticks, the
// labels above a horizontal axis and turned beside a vertical one, no axis line, and the state
// each drawing leaves behind. Tick positions come from the tick generator (tested by its own
// table) with the spacing of the widest end label in the platform's font.

#include "tests/view/ViewTestSupport.h"
#include "view/DC.h"
#include "view/Ruler.h"
#include "view/RulerTicks.h"
#include "view/TextAtAngle.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kMinor = qRgb(200, 200, 225) & 0xFFFFFF;
constexpr QRgb kBlack = 0;

bool AnyNonBlack(const QImage& image, int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
            if (Pixel(image, x, y) != kBlack) {
                return true;
            }
        }
    }
    return false;
}

class RulerDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override { image.fill(Qt::black); }

    // The ticks the ruler must draw for an axis from pixel a (value va) to b (value vb).
    RulerTicks Expected(int a, int b, double va, double vb) {
        QPainter painter(&image);
        CDC dc(painter);
        const CRuler ruler;
        const int w =
            std::max(MeasureTextAtAngle(dc, ruler.FormatLabel(va), 11, "Verdana", 0).Width(),
                     MeasureTextAtAngle(dc, ruler.FormatLabel(vb), 11, "Verdana", 0).Width());
        return ComputeTicks(a, b, va, vb, 4 * w);
    }

    QImage image{1100, 400, QImage::Format_RGB32};
};

TEST_F(RulerDraw, HorizontalAxisHasTrianglesTicksAndLabelsAboveIt) {
    const int top = 48;
    const RulerTicks t = Expected(100, 1000, 0, 45);
    ASSERT_GE(t.majorPositions.size(), 2u);
    ASSERT_GE(t.minorPositions.size(), 2u);
    {
        QPainter painter(&image);
        CDC dc(painter);
        CRuler ruler;
        ruler.DrawHorizontal(dc, CRect{100, top, 1000, 68}, 0, 45);
    }
    std::set<int> majorOrHalf(t.majorPositions.begin(), t.majorPositions.end());
    for (size_t i = 1; i < t.majorPositions.size(); ++i) {
        const int h = (t.majorPositions[i - 1] + t.majorPositions[i]) / 2;
        majorOrHalf.insert(h);
        EXPECT_EQ(Pixel(image, h, top), kWhite) << "halfway " << h;
        EXPECT_EQ(Pixel(image, h, top - 4), kWhite) << "halfway " << h;
        EXPECT_EQ(Pixel(image, h, top - 5), kBlack) << "halfway " << h;
    }
    for (const int x : t.minorPositions) {
        if (majorOrHalf.count(x) == 0) {
            EXPECT_EQ(Pixel(image, x, top), kMinor) << "minor " << x;
            EXPECT_EQ(Pixel(image, x, top - 4), kMinor) << "minor " << x;
            EXPECT_EQ(Pixel(image, x, top - 5), kBlack) << "minor " << x;
        }
    }
    for (size_t i = 0; i < t.majorPositions.size(); ++i) {
        const int pos = t.majorPositions[i];
        if (pos >= image.width() - 6) {
            continue;
        }
        // Row top - k is white from pos - k to pos + k.
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(Pixel(image, pos - k, top - k), kWhite) << "major " << pos << " row " << k;
            EXPECT_EQ(Pixel(image, pos + k, top - k), kWhite) << "major " << pos << " row " << k;
            EXPECT_NE(Pixel(image, pos + k + 1, top - k), kWhite) << "major " << pos;
            EXPECT_NE(Pixel(image, pos - k - 1, top - k), kWhite) << "major " << pos;
        }
        // No axis line between the ticks, nothing below the axis.
        EXPECT_EQ(Pixel(image, pos + 7, top), kBlack);
        EXPECT_FALSE(AnyNonBlack(image, pos - 10, top + 1, pos + 10, top + 20));
        // The label stands centred over its triangle, in the band above the ticks.
        EXPECT_TRUE(AnyNonBlack(image, pos - 3, top - 20, pos + 4, top - 5)) << "label " << pos;
    }
    // Between two labels there is no text.
    const int gap = (t.majorPositions[0] + t.majorPositions[1]) / 2;
    EXPECT_FALSE(AnyNonBlack(image, gap - 20, 0, gap - 1, top - 5));
    // Nothing left of the axis's start or above the labels.
    EXPECT_FALSE(AnyNonBlack(image, 0, 0, 100, 400));
    EXPECT_FALSE(AnyNonBlack(image, 0, 0, 1100, top - 25));
}

TEST_F(RulerDraw, HorizontalDrawingPutsTheContextBack) {
    QPainter painter(&image);
    CDC dc(painter);
    dc.SelectObject(CPen{qRgb(1, 2, 3), 2});
    dc.SelectObject(CFont::PointFont(80, "Verdana"));
    dc.SetTextColor(qRgb(9, 9, 9));
    dc.SetTextAlign(TextAlign::Right);
    CRuler ruler;
    ruler.DrawHorizontal(dc, CRect{100, 48, 1000, 68}, 0, 45);
    EXPECT_EQ(dc.GetCurrentPen().color, qRgb(1, 2, 3));
    EXPECT_EQ(dc.GetCurrentFont().pointTenths, 80);
    EXPECT_EQ(dc.GetTextColor(), qRgb(9, 9, 9));
    EXPECT_EQ(dc.GetTextAlign(), TextAlign::Left);
}

TEST_F(RulerDraw, DegenerateAxesDrawNothing) {
    {
        QPainter painter(&image);
        CDC dc(painter);
        CRuler ruler;
        ruler.DrawHorizontal(dc, CRect{100, 48, 1000, 68}, 45, 0);  // against the pixels
        ruler.DrawHorizontal(dc, CRect{100, 100, 1000, 120}, 7, 7); // empty range
        ruler.DrawVertical(dc, CRect{100, 300, 200, 350}, 0, 1024); // shorter than a label
    }
    EXPECT_FALSE(AnyNonBlack(image, 0, 0, image.width(), image.height()));
}

// The labels come from FormatLabel, which a ruler may change.
class SilentRuler : public CRuler {
public:
    QString FormatLabel(double) const override { return QString(); }
};

TEST_F(RulerDraw, LabelsComeFromTheFormatter) {
    const RulerTicks t = Expected(100, 1000, 0, 45);
    ASSERT_FALSE(t.majorPositions.empty());
    {
        QPainter painter(&image);
        CDC dc(painter);
        SilentRuler ruler;
        ruler.DrawHorizontal(dc, CRect{100, 48, 1000, 68}, 0, 45);
    }
    // Empty labels leave more room for ticks, but write nothing above them.
    EXPECT_FALSE(AnyNonBlack(image, 0, 0, image.width(), 48 - 5));
    EXPECT_TRUE(AnyNonBlack(image, 100, 43, 1000, 49));
}

TEST_F(RulerDraw, VerticalAxisHasTurnedLabelsLeftOfIt) {
    const int left = 100;
    const RulerTicks t = Expected(310, 110, -100, 100);
    ASSERT_FALSE(t.majorPositions.empty());
    ASSERT_FALSE(t.minorPositions.empty());
    QPainter painter(&image);
    CDC dc(painter);
    const CPen before{qRgb(1, 2, 3), 1};
    dc.SelectObject(before);
    dc.SetTextColor(qRgb(9, 9, 9));
    CRuler ruler;
    ruler.DrawVertical(dc, CRect{left, 110, 200, 310}, -100, 100);
    // The pen comes back; the text colour stays the ruler's.
    EXPECT_EQ(dc.GetCurrentPen().color, before.color);
    EXPECT_EQ(dc.GetTextColor(), qRgb(255, 255, 255));
    painter.end();

    std::set<int> majors(t.majorPositions.begin(), t.majorPositions.end());
    std::set<int> halfway;
    for (size_t i = 1; i < t.majorPositions.size(); ++i) {
        const int h = (t.majorPositions[i - 1] + t.majorPositions[i]) / 2;
        halfway.insert(h);
        EXPECT_EQ(Pixel(image, left - 5, h), kWhite) << "halfway " << h;
        EXPECT_EQ(Pixel(image, left - 1, h), kWhite) << "halfway " << h;
        EXPECT_EQ(Pixel(image, left, h), kBlack) << "halfway " << h;
    }
    // A triangle is 5 columns wide: the minor tick's outer pixel stays beside it.
    for (const int y : t.minorPositions) {
        EXPECT_EQ(Pixel(image, left - 5, y), halfway.count(y) ? kWhite : kMinor) << "minor " << y;
        if (majors.count(y) == 0) {
            EXPECT_EQ(Pixel(image, left, y), kBlack) << "minor " << y;
        }
    }
    for (const int pos : t.majorPositions) {
        // Column left - k is white from pos - k to pos + k.
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(Pixel(image, left - k, pos - k), kWhite) << "major " << pos << " k " << k;
            EXPECT_EQ(Pixel(image, left - k, pos + k), kWhite) << "major " << pos << " k " << k;
            EXPECT_NE(Pixel(image, left - k, pos + k + 1), kWhite) << "major " << pos;
        }
        // The turned label lies left of the ticks, across its tick's y.
        EXPECT_TRUE(AnyNonBlack(image, left - 25, pos - 2, left - 5, pos + 3)) << "label " << pos;
    }
    // Nothing right of the axis: no axis line, no labels.
    EXPECT_FALSE(AnyNonBlack(image, left + 1, 0, image.width(), image.height()));
    // No axis line between ticks on the axis column itself.
    for (int y = 111; y < 310; ++y) {
        if (majors.count(y) == 0 && majors.count(y - 1) == 0 && majors.count(y + 1) == 0) {
            ASSERT_EQ(Pixel(image, left, y), kBlack) << y;
        }
    }
}

TEST_F(RulerDraw, VerticalLabelReadsUpwards) {
    // Long labels on a tall axis: their ink is taller than wide.
    const RulerTicks t = Expected(390, 10, 0, 100000);
    ASSERT_FALSE(t.majorPositions.empty());
    {
        QPainter painter(&image);
        CDC dc(painter);
        CRuler ruler;
        ruler.DrawVertical(dc, CRect{100, 10, 200, 390}, 0, 100000);
    }
    int x0 = 1000, x1 = -1, y0 = 1000, y1 = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 95; ++x) {
            if (Pixel(image, x, y) != kBlack) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    ASSERT_GE(x1, 0);
    EXPECT_GT(y1 - y0, 2 * (x1 - x0));
    const int pos = t.majorPositions[0];
    EXPECT_LT(y0, pos);
    EXPECT_GT(y1, pos);
}

} // namespace
