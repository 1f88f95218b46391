// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing context and the overlay: what the trace and header drawing rely on, checked on
// the pixels of an image.

#include "tests/view/ViewTestSupport.h"
#include "view/DC.h"
#include "view/DCStateSaver.h"
#include "view/Overlay.h"
#include "view/TextAtAngle.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Draws lines, fills and text through CDC and COverlay and checks the pixels that come out, along
// with the state a context reports. Where pixels are read, the painter and the context or overlay
// sit in an inner block that ends first, and Ink then gives the box of what was drawn. Plain
// screen drawing goes to the fixture's black 200 by 120 image; the paper cases make their own
// image, give it a resolution and pass true to CDC with the LoMetric mapping. Expected colours are
// masked with 0xFFFFFF because Pixel yields a colour without its alpha byte.
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// The bounding box of every pixel that differs from the background.
std::optional<QRect> Ink(const QImage& image, QRgb background, QRect area = {}) {
    // A default QRect is null and stands for the whole image. A given area is not clipped here, so
    // it has to lie inside the image.
    if (area.isNull()) {
        area = image.rect();
    }
    std::optional<QRect> box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Pixel(image, x, y) != (background & 0xFFFFFF)) {
                // QRect counts its right and bottom pixels as inside, so ink at (4, 5) and (10,
                // 19) unites to QRect(QPoint(4, 5), QPoint(10, 19)). With no ink the result stays
                // empty, which is why callers assert it before dereferencing.
                box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

class DrawingContext : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    // A QImage made from a size starts with undefined pixels, so without this fill Ink would
    // report noise as drawing.
    void SetUp() override { image.fill(kBlack); }

    QImage image{200, 120, QImage::Format_RGB32};
};

TEST_F(DrawingContext, LineLeavesOutItsEndPointAndMovesOn) {
    {
        // The painter must be finished before the image is read, hence the block; the context is
        // declared after the painter and so goes away before it.
        QPainter p(&image);
        CDC dc(p);
        dc.SelectObject(CPen{kRed, 1});
        dc.MoveTo(10, 5);
        // Drawn leftwards, this covers x = 10 down to 5 and leaves x = 4 to the next line.
        dc.LineTo(4, 5);
        EXPECT_EQ(dc.GetCurrentPosition(), QPoint(4, 5));
        dc.LineTo(4, 20); // continues from the end point, which it now draws
    }
    for (int x = 5; x <= 10; ++x) {
        EXPECT_EQ(Pixel(image, x, 5), kRed & 0xFFFFFF) << x;
    }
    EXPECT_EQ(Pixel(image, 11, 5), 0u);
    EXPECT_EQ(Pixel(image, 4, 5), kRed & 0xFFFFFF);
    EXPECT_EQ(Pixel(image, 4, 19), kRed & 0xFFFFFF);
    EXPECT_EQ(Pixel(image, 4, 20), 0u);
    // The exact box also shows that nothing strayed outside the two lines: columns 4 to 10, rows 5
    // to 19.
    EXPECT_EQ(Ink(image, kBlack), QRect(QPoint(4, 5), QPoint(10, 19)));
}

TEST_F(DrawingContext, DiagonalLineLeavesOutItsEndPointToo) {
    {
        QPainter p(&image);
        CDC dc(p);
        dc.SelectObject(CPen{kRed, 1});
        dc.MoveTo(20, 10);
        dc.LineTo(26, 16);
    }
    // Six steps, (20, 10) to (25, 15); the seventh point, (26, 16), is the end point and stays
    // black.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(Pixel(image, 20 + k, 10 + k), kRed & 0xFFFFFF) << k;
    }
    EXPECT_EQ(Pixel(image, 26, 16), 0u);
}

TEST_F(DrawingContext, WidePenCoversItsWidth) {
    {
        QPainter p(&image);
        CDC dc(p);
        dc.SelectObject(CPen{kRed, 2});
        dc.MoveTo(10, 30);
        dc.LineTo(40, 30);
    }
    // A pen 2 wide on y = 30 takes rows 29 and 30. Column 40 is missing because the end point is
    // left out for wide pens too.
    EXPECT_EQ(Ink(image, kBlack), QRect(QPoint(10, 29), QPoint(39, 30)));
}

// Vertical lines drawn together give the pixels, and leave the current point, of drawing them
// one by one: lines that touch, overlap and stand apart, upwards and downwards, of no length,
// with pens of every width, on screen and on paper whose units are not whole pixels. Followed
// by a fill, they leave out what the fill covers: the fill as high as the lines, lower, to
// one side of them, and empty.
TEST_F(DrawingContext, VerticalLinesDrawTogetherWhatTheyDrawOneByOne) {
    // Gaps of 1, 2, 3, 12 and more: at pen width 2 the lines at 10 and 11 overlap, 12 and 14 just
    // touch, and 14 and 17 stand apart.
    const std::vector<int32_t> xs = {10, 11, 12, 14, 17, 18, 30, 31, 33};
    // 23622 dots per metre is 600 per inch, about 2.36 pixels per 0.1 mm unit, so line edges fall
    // between pixels; 10000 gives exactly one pixel per unit. Paper cases use negative y because
    // LoMetric counts upwards from the top of the page.
    const struct {
        int dotsPerMeter; // 0: the screen's plain mapping
        int32_t pen;
        int32_t yFrom;
        int32_t yTo;
    } cases[] = {
        {0, 1, 5, 40},       {0, 2, 5, 40},       {0, 3, 40, 5},       {0, 2, 7, 7},
        {23622, 1, -5, -20}, {23622, 2, -20, -5}, {23622, 0, -5, -20}, {10000, 2, -5, -20},
    };
    // For lines from 5 to 40 the fills are x 10 to 31 at full height, x 11 to 40 from y = 6, x 0
    // to 12, and an empty one at x = 12. The first keeps the order of from and to, so for lines
    // drawn from 40 to 5 it is upside down. In metric cases top is the smaller y and therefore
    // lies lower on the page.
    const auto fills = [](int32_t from, int32_t to) {
        const int32_t top = std::min(from, to);
        const int32_t bottom = std::max(from, to);
        return std::vector<std::optional<CRect>>{
            std::nullopt,
            CRect{10, from, 31, to},
            CRect{11, top + 1, 40, bottom},
            CRect{0, top, 12, bottom},
            CRect{12, top, 12, bottom},
        };
    };
    for (const auto& c : cases) {
        for (const std::optional<CRect>& fill : fills(c.yFrom, c.yTo)) {
            QImage images[2];
            QPoint ends[2];
            // Pass 0 draws line by line and is the reference; pass 1 makes the joint call on an
            // identical image.
            for (int k = 0; k < 2; ++k) {
                images[k] = QImage(200, 120, QImage::Format_RGB32);
                images[k].fill(kBlack);
                if (c.dotsPerMeter != 0) {
                    images[k].setDotsPerMeterX(c.dotsPerMeter);
                    images[k].setDotsPerMeterY(c.dotsPerMeter);
                }
                QPainter p(&images[k]);
                CDC dc(p, c.dotsPerMeter != 0);
                dc.SetMapMode(c.dotsPerMeter != 0 ? MapMode::LoMetric : MapMode::Text);
                dc.SelectObject(CPen{kRed, c.pen});
                if (k == 0) {
                    for (int32_t x : xs) {
                        dc.MoveTo(x, c.yFrom);
                        dc.LineTo(x, c.yTo);
                    }
                    // The reference fills after the last line, so the fill hides what it covers;
                    // the joint call has to end with the same pixels.
                    if (fill) {
                        dc.FillSolidRect(*fill, kWhite);
                    }
                } else if (fill) {
                    dc.VerticalLinesThenFill(xs, c.yFrom, c.yTo, *fill, kWhite);
                } else {
                    dc.VerticalLines(xs, c.yFrom, c.yTo);
                }
                // Read while the context still exists. The reference's last LineTo goes to x = 33
                // at yTo, and the joint calls must report the same point.
                ends[k] = dc.GetCurrentPosition();
            }
            // The fills start at x = 10, 11, 0 and 12, so the left edge in the message tells which
            // one failed.
            EXPECT_TRUE(images[0] == images[1])
                << c.dotsPerMeter << " pen " << c.pen << " from " << c.yFrom << " to " << c.yTo
                << (fill ? ", fill from x " + std::to_string(fill->left) : std::string());
            EXPECT_EQ(ends[0], ends[1]);
        }
    }
}

TEST_F(DrawingContext, OpaqueFillIgnoresPenAndBrushAndCoversHalfOpenRectangle) {
    {
        QPainter p(&image);
        CDC dc(p);
        // A pen this wide would leave a red border around the rectangle if the fill used it.
        dc.SelectObject(CPen{kRed, 5});
        dc.SelectObject(CBrush{kRed});
        dc.FillSolidRect(CRect{10, 20, 30, 25}, kWhite);
        dc.FillSolidRect(50, 60, -10, -5, kWhite); // negative extents run left and up
    }
    // Right and bottom are exclusive: 10 to 30 by 20 to 25 fills columns 10 to 29 and rows 20 to
    // 24. The two search areas keep the fills apart.
    EXPECT_EQ(Ink(image, kBlack, QRect(0, 0, 35, 40)), QRect(QPoint(10, 20), QPoint(29, 24)));
    EXPECT_EQ(Ink(image, kBlack, QRect(35, 40, 40, 40)), QRect(QPoint(40, 55), QPoint(49, 59)));
    // Ink cannot tell red from white, so the colour of a corner is checked separately.
    EXPECT_EQ(Pixel(image, 10, 20), kWhite & 0xFFFFFF);
}

TEST_F(DrawingContext, TextIsAnchoredAtTheTopOfItsBox) {
    const QString text = QStringLiteral("M1: 120");
    std::optional<QRect> boxes[3];
    QSize extent;
    const TextAlign aligns[] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
    for (int a = 0; a < 3; ++a) {
        image.fill(kBlack);
        {
            QPainter p(&image);
            CDC dc(p);
            // The size is in tenths of a point, so 100 is 10 points.
            dc.SelectObject(CFont::PointFont(100, QStringLiteral("Verdana")));
            dc.SetTextColor(kWhite);
            dc.SetBkMode(BkMode::Transparent);
            dc.SetTextAlign(aligns[a]);
            extent = dc.GetTextExtent(text);
            dc.TextOut(100, 40, text);
        }
        boxes[a] = Ink(image, kBlack);
        ASSERT_TRUE(boxes[a]) << a;
        // Below the anchor, within the box's height; never above it.
        EXPECT_GE(boxes[a]->top(), 40);
        EXPECT_LT(boxes[a]->bottom(), 40 + extent.height());
    }
    // 10 points at 96 dots per inch: a 13-pixel character height, so a box a little taller.
    EXPECT_GE(extent.height(), 13);
    EXPECT_LE(extent.height(), 18);
    // The small tolerance allows for the blank margin a glyph may have beside its ink.
    EXPECT_GE(boxes[0]->left(), 100);
    EXPECT_LE(boxes[0]->left(), 102);
    // Right-aligned text ends before the anchor, so column 99 is the last it may touch.
    EXPECT_LE(boxes[2]->right(), 99);
    EXPECT_GE(boxes[2]->right(), 97);
    EXPECT_LT(boxes[1]->left(), 100);
    EXPECT_GT(boxes[1]->right(), 100);
    EXPECT_LE(std::abs((boxes[1]->left() + boxes[1]->right()) / 2 - 100), 2);
}

TEST_F(DrawingContext, TransparentTextKeepsTheBackgroundOpaqueTextFillsItsBox) {
    for (const BkMode mode : {BkMode::Transparent, BkMode::Opaque}) {
        image.fill(kBlack);
        QSize extent;
        {
            QPainter p(&image);
            CDC dc(p);
            dc.SetTextColor(kWhite);
            dc.SetBkColor(kRed);
            dc.SetBkMode(mode);
            extent = dc.GetTextExtent(QStringLiteral("ii"));
            dc.TextOut(10, 10, QStringLiteral("ii"));
        }
        // The top-left corner of the box is never ink.
        EXPECT_EQ(Pixel(image, 10, 10), mode == BkMode::Opaque ? kRed & 0xFFFFFF : 0u);
        // The first row below the box stays black in both modes, so the opaque fill is no taller
        // than the measured extent.
        EXPECT_EQ(Pixel(image, 10, 10 + extent.height()), 0u);
    }
}

TEST_F(DrawingContext, StateSaverPutsBackPenBrushFontAndTextColourOnly) {
    QPainter p(&image);
    CDC dc(p);
    dc.SelectObject(CPen{kRed, 1});
    dc.SetTextColor(kRed);
    dc.SetTextAlign(TextAlign::Left);
    {
        CDCStateSaver saver(dc);
        dc.SelectObject(CPen{kWhite, 3});
        dc.SelectObject(CBrush{kRed});
        dc.SelectObject(CFont::PointFont(80, QStringLiteral("Arial")));
        dc.SetTextColor(kWhite);
        dc.SetTextAlign(TextAlign::Right);
    }
    EXPECT_EQ(dc.GetCurrentPen().color, kRed);
    EXPECT_EQ(dc.GetCurrentPen().width, 1);
    // No brush was selected before the saver, so white is the context's initial brush; likewise
    // the 100 tenths below are its initial font.
    EXPECT_EQ(dc.GetCurrentBrush().color, kWhite);
    EXPECT_EQ(dc.GetCurrentFont().pointTenths, 100);
    EXPECT_EQ(dc.GetTextColor(), kRed);
    // The alignment set inside the block survives it: the saver does not cover alignment.
    EXPECT_EQ(dc.GetTextAlign(), TextAlign::Right);
}

TEST_F(DrawingContext, TextTurnedBy90DegreesRisesFromItsAnchor) {
    CRect measured;
    {
        QPainter p(&image);
        CDC dc(p);
        dc.SetTextColor(kWhite);
        dc.SetBkMode(BkMode::Transparent);
        dc.SetTextAlign(TextAlign::Left);
        // Measured at angle 0, so width and height are those of level text; the checks on the
        // turned text swap them.
        measured = MeasureTextAtAngle(dc, QStringLiteral("1000"), 11, QStringLiteral("Verdana"), 0);
        DrawTextAtAngle(dc, QStringLiteral("1000"), 50, 100, 11, QStringLiteral("Verdana"), 90);
        EXPECT_EQ(dc.GetCurrentFont().height, 0); // the context's font is back
    }
    EXPECT_EQ(measured.left, 0);
    EXPECT_EQ(measured.top, 0);
    EXPECT_GE(measured.Height(), 11);
    EXPECT_LE(measured.Height(), 15);
    const auto ink = Ink(image, kBlack);
    ASSERT_TRUE(ink);
    // Upwards by the text's width, to the right by its height.
    EXPECT_GE(ink->left(), 50);
    EXPECT_LT(ink->right(), 50 + measured.Height());
    EXPECT_LT(ink->bottom(), 100);
    EXPECT_GE(ink->top(), 100 - measured.Width());
    // Four digits are wider than they are high, so ink taller than wide proves the turn.
    EXPECT_GT(ink->height(), ink->width());
}

TEST_F(DrawingContext, MetricMappingHasTenthsOfMillimetresWithYUpwards) {
    // 508 dots per inch: two device pixels per 0.1 mm.
    QImage page(400, 300, QImage::Format_RGB32);
    page.setDotsPerMeterX(20000);
    page.setDotsPerMeterY(20000);
    page.fill(kBlack);
    {
        QPainter p(&page);
        CDC dc(p, true);
        dc.SetMapMode(MapMode::LoMetric);
        EXPECT_EQ(dc.Down(), -1);
        // At two pixels per unit, 400 by 300 pixels are 200 by 150 units.
        EXPECT_EQ(dc.DPtoLP(QSize(400, 300)), QSize(200, 150));
        dc.FillSolidRect(CRect{10, -20, 30, -25}, kWhite);
        dc.SelectObject(CPen{kRed, 0});
        dc.MoveTo(0, -100);
        dc.LineTo(50, -100);
    }
    // Units 10 to 30 across become columns 20 to 59, and y from -20 to -25 becomes rows 40 to 49.
    EXPECT_EQ(Ink(page, kBlack, QRect(0, 0, 400, 100)), QRect(QPoint(20, 40), QPoint(59, 49)));
    // A pen of width 0 is one device pixel high.
    EXPECT_EQ(Ink(page, kBlack, QRect(0, 100, 400, 200)), QRect(QPoint(0, 200), QPoint(99, 200)));
}

TEST_F(DrawingContext, PointFontsOnPaperFollowTheMetricUnit) {
    QImage page(800, 400, QImage::Format_RGB32);
    page.setDotsPerMeterX(10000); // 254 dots per inch: one pixel per 0.1 mm
    page.setDotsPerMeterY(10000);
    page.fill(kBlack);
    // This painter needs no inner block, since the test reads a text extent and no pixels.
    QPainter p(&page);
    CDC dc(p, true);
    dc.SetMapMode(MapMode::LoMetric);
    dc.SelectObject(CFont::PointFont(100, QStringLiteral("Verdana")));
    // 10 points are 3.5 mm: a box of about 35 units and more.
    const QSize extent = dc.GetTextExtent(QStringLiteral("all_bits"));
    EXPECT_GE(extent.height(), 35);
    EXPECT_LE(extent.height(), 48);
}

TEST_F(DrawingContext, OverlayBlendsFillsAndDrawsLinesWithBothEnds) {
    {
        QPainter p(&image);
        COverlay overlay(p);
        overlay.FillRectangle(OverlayBrush{Argb(50, 255, 255, 255)}, 10, 10, 20, 5);
        overlay.DrawLine(OverlayPen{Argb(255, 255, 0, 0), 3}, 100, 20, 100, 30);
        overlay.DrawLine(OverlayPen{Argb(255, 255, 0, 0), 1}, 120, 20, 130, 20);
    }
    const QRgb blended = Pixel(image, 15, 12);
    // Alpha 50 of 255 over black turns white into 255 * 50 / 255 = 50; the tolerance of 1 allows
    // for rounding.
    EXPECT_NEAR(qRed(blended), 50, 1);
    EXPECT_EQ(qRed(blended), qBlue(blended));
    EXPECT_EQ(Pixel(image, 30, 12), 0u);
    // Unlike CDC's LineTo, the overlay includes the end point: rows 20 to 30. The pen 3 wide is
    // centred on x = 100 and covers 99 to 101.
    EXPECT_EQ(Ink(image, kBlack, QRect(90, 15, 20, 20)), QRect(QPoint(99, 20), QPoint(101, 30)));
    EXPECT_EQ(Ink(image, kBlack, QRect(115, 15, 20, 10)), QRect(QPoint(120, 20), QPoint(130, 20)));
}

TEST_F(DrawingContext, OverlayTextIsCentredWithItsTopAtYAndCutOnlyByTheEdge) {
    const QFont font = COverlay::MakeFont(QStringLiteral("Arial"), 10);
    {
        QPainter p(&image);
        COverlay overlay(p);
        overlay.DrawString(QStringLiteral("M2"), font, 100, 50,
                           OverlayBrush{Argb(255, 255, 255, 255)});
        overlay.DrawString(QStringLiteral("T"), font, 0, 90,
                           OverlayBrush{Argb(255, 255, 255, 255)});
    }
    // This area starts at x = 50 to keep the "T" at the left edge out of the measurement.
    const auto ink = Ink(image, kBlack, QRect(50, 40, 100, 40));
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->top(), 50);
    EXPECT_LT(ink->top(), 56);
    EXPECT_LE(std::abs((ink->left() + ink->right()) / 2 - 100), 2);
    // Half of the "T" lies beyond the left edge; the other half is drawn.
    EXPECT_TRUE(Ink(image, kBlack, QRect(0, 85, 10, 30)));
}

TEST_F(DrawingContext, OverlayFontFallsBackToASansFace) {
    const QFont font = COverlay::MakeFont(QStringLiteral("No Such Face Korvane"), 10);
    // QFontInfo reports the face actually found, whereas QFont would repeat the requested name.
    EXPECT_FALSE(QFontInfo(font).family().isEmpty());
    EXPECT_NE(QFontInfo(font).family(), QStringLiteral("No Such Face Korvane"));
    {
        QPainter p(&image);
        COverlay overlay(p);
        overlay.DrawString(QStringLiteral("T"), font, 100, 50,
                           OverlayBrush{Argb(255, 255, 255, 255)});
    }
    EXPECT_TRUE(Ink(image, kBlack));
}

} // namespace
