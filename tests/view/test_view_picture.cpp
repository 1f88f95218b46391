// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the view: the PNG is the view's own offscreen paint, the SVG rasterised at its
// size gives the PNG's pixels and keeps its text as text, the span between the markers and
// another width, the print theme's colours, and the widths and markers refused.

#include "model/ThemeTable.h"
#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"
#include "view/ViewPicture.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Pixels of two images of one size that differ.
int DifferingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            n += Pixel(a, x, y) != Pixel(b, x, y) ? 1 : 0;
        }
    }
    return n;
}

QImage Rasterised(const std::string& svg, QSize size) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta); // shows through wherever the SVG leaves a pixel undrawn
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// The largest difference of one colour channel.
int Levels(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The SVG with its text left out: what its text covers shows against it.
std::string WithoutText(std::string svg) {
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at)) {
        const size_t end = svg.find("</text>", at);
        svg.erase(at, end + 7 - at);
    }
    return svg;
}

// Whether the text of the SVG covers a pixel within one of (x, y).
bool NearText(const QImage& withText, const QImage& without, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            if (px >= 0 && py >= 0 && px < withText.width() && py < withText.height() &&
                Pixel(withText, px, py) != Pixel(without, px, py)) {
                return true;
            }
        }
    }
    return false;
}

class ViewPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        doc.RemoveAllSignals();
        std::vector<uint32_t> counter(2000);
        for (size_t i = 0; i < counter.size(); ++i) {
            counter[i] = static_cast<uint32_t>(i / 7);
        }
        AddSignal(doc, 1, counter).m_name = u"clk";
        CSignal& bus = AddSignal(doc, 8, counter, true);
        bus.m_name = u"counter";
        bus.m_selected = true;
        AddSignal(doc, 4, counter, false).m_name = u"nibble";
        view.resize(900, 300);
        view.SetZoom(6);
        view.ScrollToSample(40);
        view.SetMarkers(70, 95);
    }
    // The view as tall as the picture, so that the window shows every row.
    QImage ViewAsPictureHigh() {
        PicturePlace place;
        std::string error;
        EXPECT_TRUE(PlaceOfView(view, PictureRequest{}, place, error)) << error;
        view.resize(view.width(), PictureSize(shared, place).height());
        return view.grab().toImage();
    }

    std::shared_ptr<CKorvaneDoc> shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    CKorvaneView view{shared, nullptr};
    QTemporaryDir dir;
};

TEST_F(ViewPicture, PngIsTheViewsOwnPaint) {
    const QImage shown = ViewAsPictureHigh();
    PicturePlace place;
    std::string error;
    ASSERT_TRUE(PlaceOfView(view, PictureRequest{}, place, error)) << error;
    const std::string path = dir.filePath(QStringLiteral("view.png")).toStdString();
    ASSERT_TRUE(WritePicture(shared, place, PictureFormat::Png, path, error)) << error;
    const QImage png(QString::fromStdString(path));
    ASSERT_EQ(png.size(), shown.size());
    // Every row fits: the last row ends above the picture's foot.
    EXPECT_GE(png.height(), view.HeaderHeight() + view.RowsHeight());
    EXPECT_EQ(DifferingPixels(png.convertToFormat(QImage::Format_RGB32), shown), 0);
}

TEST_F(ViewPicture, SvgRasterisedGivesThePngsPixelsAndKeepsTextAsText) {
    const struct {
        bool betweenMarkers;
        int32_t width;
        bool printTheme;
    } cases[] = {{false, 0, false}, {true, 0, false}, {false, 1300, true}, {true, 640, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.betweenMarkers << " " << c.width << " " << c.printTheme);
        PicturePlace place;
        std::string error;
        ASSERT_TRUE(PlaceOfView(view, {c.betweenMarkers, c.width, c.printTheme}, place, error));
        const QImage png = PictureImage(shared, place);
        const std::string svg = PictureSvg(shared, place);
        EXPECT_NE(svg.find(">counter</text>"), std::string::npos);
        EXPECT_NE(svg.find(">M1</text>"), std::string::npos);
        const QImage raster = Rasterised(svg, png.size());
        // Measured: the fills and lines agree exactly; the glyphs of text may fall a pixel's
        // fraction elsewhere when the SVG renderer lays them out.
        const QImage textless = Rasterised(WithoutText(svg), png.size());
        int glyphs = 0;
        int differ = 0;
        int outside = 0;
        for (int y = 0; y < png.height(); ++y) {
            for (int x = 0; x < png.width(); ++x) {
                const bool text = NearText(raster, textless, x, y);
                glyphs += Pixel(raster, x, y) != Pixel(textless, x, y) ? 1 : 0;
                if (Pixel(raster, x, y) != Pixel(png, x, y)) {
                    ++differ;
                    outside += text || Levels(raster.pixel(x, y), png.pixel(x, y)) <= 1 ? 0 : 1;
                }
            }
        }
        // Measured: every opaque fill and line agrees exactly; where a translucent overlay blends
        // (the flags, the markers' box), a channel may differ by one level, its opacity being
        // written as a decimal fraction. The SVG renderer lays glyphs out from a font a hundred
        // pixels high scaled down, so the antialiased edges of text differ from the screen's
        // glyphs, within a pixel of them and nowhere else.
        EXPECT_GT(glyphs, 1000);
        EXPECT_EQ(outside, 0) << differ << " pixels differ, " << glyphs << " of text";
        RecordProperty("differing_text_pixels", differ);
    }
}

TEST_F(ViewPicture, SpanBetweenTheMarkersFillsTheWidth) {
    for (const int32_t width : {0, 400, 3000}) {
        PicturePlace place;
        std::string error;
        ASSERT_TRUE(PlaceOfView(view, PictureRequest{true, width, false}, place, error));
        EXPECT_EQ(place.firstSample, 70);
        EXPECT_EQ(place.width, width == 0 ? view.width() : width);
        CKorvaneView at(shared, nullptr);
        at.resize(place.width, 200);
        at.SetZoom(place.zoom);
        at.ScrollToSample(place.firstSample);
        const ViewLayout layout = at.Layout();
        EXPECT_GE(layout.lastSample, 95);
        // No more than a few samples past the second marker: the span fills the trace area.
        EXPECT_LE(layout.lastSample, 95 + 3);
    }
}

TEST_F(ViewPicture, AnotherWidthShowsTheSameSamples) {
    const int32_t shownLast = view.Layout().lastSample;
    PicturePlace place;
    std::string error;
    ASSERT_TRUE(PlaceOfView(view, PictureRequest{false, 1700, false}, place, error));
    EXPECT_EQ(place.firstSample, view.FirstSample());
    CKorvaneView at(shared, nullptr);
    at.resize(1700, 200);
    at.SetZoom(place.zoom);
    at.ScrollToSample(place.firstSample);
    EXPECT_NEAR(at.Layout().lastSample, shownLast, 1);
}

TEST_F(ViewPicture, RefusesWidthsOutOfBoundsAndAMissingMarker) {
    PicturePlace place;
    std::string error;
    for (const int32_t width : {kMinPictureWidth - 1, kMaxPictureWidth + 1}) {
        error.clear();
        EXPECT_FALSE(PlaceOfView(view, PictureRequest{false, width, false}, place, error));
        EXPECT_NE(error.find(std::to_string(width)), std::string::npos) << error;
    }
    view.SetMarker2(-1);
    EXPECT_FALSE(PlaceOfView(view, PictureRequest{true, 0, false}, place, error));
    EXPECT_NE(error.find("markers"), std::string::npos) << error;
    // The view as shown needs no markers.
    EXPECT_TRUE(PlaceOfView(view, PictureRequest{false, 0, false}, place, error));
    // A file that cannot be written says so.
    EXPECT_FALSE(WritePicture(shared, place, PictureFormat::Png,
                              dir.filePath(QStringLiteral("none/x.png")).toStdString(), error));
    EXPECT_NE(error.find("none/x.png"), std::string::npos) << error;
}

TEST_F(ViewPicture, PrintThemeIsBlackOnWhite) {
    const ThemeColorSet& green = ThemeColors(1);
    const struct {
        QRgb screen;
        QRgb print;
    } colors[] = {{qRgb(0, 0, 0), qRgb(255, 255, 255)},
                  {qRgb(255, 255, 255), qRgb(0, 0, 0)},
                  {qRgba(0, 0, 0, 70), qRgba(255, 255, 255, 70)},
                  {0xFF000000u | green.lineSelected, 0xFF000000u | green.linePrint},
                  {0xFF000000u | green.fillUnselected, 0xFF000000u | green.fillPrint}};
    for (const auto& c : colors) {
        EXPECT_EQ(PrintThemeColor(c.screen), c.print) << std::hex << c.screen;
    }
    PicturePlace place;
    std::string error;
    ASSERT_TRUE(PlaceOfView(view, PictureRequest{false, 0, true}, place, error));
    const QImage page = PictureImage(shared, place);
    const QImage screen = PictureImage(
        shared, PicturePlace{place.width, place.zoom, place.firstSample, 70, 95, false});
    // Where the screen shows its black background, the page is white; the names' light grey
    // on black is dark on white.
    int background = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (Pixel(screen, x, y) == 0) {
                ++background;
                ASSERT_EQ(Pixel(page, x, y), 0xFFFFFFu) << x << "," << y;
            }
        }
    }
    EXPECT_GT(background, page.width() * page.height() / 2);
    const QRgb name = PrintThemeColor(qRgb(190, 190, 190));
    EXPECT_LT(qGray(name), 80);
}

} // namespace
