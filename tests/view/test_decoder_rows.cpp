// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders' rows below the signals: boxes in their class colours where their samples are,
// their texts inside them when they fit, merged blocks when zoomed out, the label and the
// status in the row, selection by a click, scrolling down to the last row, the printed page,
// and a document without decoders drawn exactly as before.

#include "model/AnnotationTrack.h"
#include "tests/view/ViewTestSupport.h"
#include "view/AnnotationDraw.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

constexpr QRgb kBlack = 0;

// The box of pixels in area whose colour is (or, with differs, is not) color.
std::optional<QRect> Where(const QImage& image, QRect area, QRgb color, bool differs = false) {
    std::optional<QRect> box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((Pixel(image, x, y) == (color & 0xFFFFFF)) != differs) {
                box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

struct Made {
    uint64_t start;
    uint64_t end;
    int32_t annClass;
    std::vector<std::string> texts;
};

std::shared_ptr<AnnotationTrack> Track(const std::vector<std::vector<Made>>& rows,
                                       std::string status = {}, bool failed = false) {
    auto track = std::make_shared<AnnotationTrack>();
    track->stackText = "uart:rx=0";
    int n = 0;
    for (const auto& made : rows) {
        CAnnotationRow row("UART: row " + std::to_string(n++));
        for (const Made& m : made) {
            row.Add(m.start, m.end, m.annClass, m.texts);
        }
        row.Finish();
        track->rows.push_back(std::move(row));
    }
    track->status = std::move(status);
    track->failed = failed;
    return track;
}

class DecoderRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        doc.RemoveAllSignals();
        AddSignal(doc, 1, std::vector<uint32_t>(2000, 1)).m_name = u"rx";
        view.resize(1000, 400);
    }
    QImage Render() { return view.grab().toImage(); }
    int32_t RowTop(size_t k) const { return view.Layout().trackRows.at(k).top; }

    std::shared_ptr<CKorvaneDoc> shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    CKorvaneView view{shared, nullptr};
};

TEST_F(DecoderRows, BoxesLieBelowTheSignalsAtTheirSamplesWithTheLongestTextThatFits) {
    // 20 pixels per sample from sample 0 at x = 100.
    doc.SetAnnotationTracks({Track({{{2, 12, 0, {"Data: 0x48 'H'", "48", "H"}},
                                     {14, 15, 1, {"A text far too long for a box", "Too long"}},
                                     {20, 24, 2, {"Start bit of the frame", "S"}}},
                                    {{30, 40, 3, {"Second row"}}}})});
    const QImage image = Render();
    const CRect signal = view.TraceRect(*doc.Signals().front());
    const int32_t top = RowTop(0);
    EXPECT_EQ(top, signal.bottom + kScreenRowGap);
    EXPECT_EQ(RowTop(1), top + kScreenTrackRowHeight);

    const struct {
        const char* what;
        int32_t x;
        int32_t y;
        QRgb color;
    } boxes[] = {
        {"left part of the first box", 100 + 2 * 20 + 12, top + 10, AnnotationClassColor(0)},
        {"one-sample box", 100 + 14 * 20 + 10, top + 4, AnnotationClassColor(1)},
        {"third box", 100 + 21 * 20, top + 3, AnnotationClassColor(2)},
        {"second row", 100 + 31 * 20, RowTop(1) + 10, AnnotationClassColor(3)},
        {"between boxes", 100 + 13 * 20, top + 10, qRgb(0, 0, 0)},
        {"the rows' gap below", 100 + 3 * 20, RowTop(1) + 20 + 3, qRgb(0, 0, 0)},
    };
    for (const auto& b : boxes) {
        EXPECT_EQ(Pixel(image, b.x, b.y), b.color & 0xFFFFFF) << b.what;
    }
    EXPECT_NE(AnnotationClassColor(0), AnnotationClassColor(1));

    // Text is looked for between a box's pointed ends, 8 pixels each, where the box is filled.
    // The first box (200 pixels) holds its longest text, centred on it.
    const auto text = Where(image, QRect(148, top + 2, 184, 16), AnnotationClassColor(0), true);
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->center().x(), 240, 3);
    EXPECT_GT(text->width(), 60);
    // The 20-pixel box has no room for any of its texts: an ellipsis, low in the box.
    const auto dots = Where(image, QRect(388, top + 2, 4, 16), AnnotationClassColor(1), true);
    ASSERT_TRUE(dots);
    EXPECT_GE(dots->top(), top + 10);
    // The 80-pixel box holds the shorter text, as its longest does not fit.
    const auto shorter = Where(image, QRect(508, top + 2, 64, 16), AnnotationClassColor(2), true);
    ASSERT_TRUE(shorter);
    EXPECT_LT(shorter->width(), 12);
    EXPECT_NEAR(shorter->center().x(), 540, 3);
    // The label is in the name column.
    EXPECT_TRUE(Where(image, QRect(0, top, 100, 20), kBlack, true));
}

TEST_F(DecoderRows, ManyAnnotationsInAColumnMergeIntoOneBlock) {
    std::vector<Made> dense;
    for (uint64_t s = 100; s < 1900; s += 3) {
        dense.push_back({s, s + 2, int32_t(s % 5), {"x"}});
    }
    dense.push_back({1900, 1990, 4, {"wide"}});
    doc.SetAnnotationTracks({Track({dense})});
    view.SetZoom(1.0 / 4); // 4 samples per pixel
    const QImage image = Render();
    const int32_t top = RowTop(0);
    const auto block = Where(image, QRect(100, top + 2, 900, 16), kAnnotationBlockColor);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->left(), 100 + 100 / 4);
    EXPECT_EQ(block->right(), 100 + 1900 / 4 - 1);
    EXPECT_EQ(block->top(), top + 2);
    EXPECT_EQ(block->bottom(), top + 17);
    // The long one stays a box of its own colour after the block.
    EXPECT_EQ(Pixel(image, 100 + 1945 / 4, top + 9), AnnotationClassColor(4) & 0xFFFFFF);
}

TEST_F(DecoderRows, StatusAndErrorAreWrittenInTheFirstRow) {
    doc.SetAnnotationTracks({Track({}, "uart needs a sample rate", true)});
    QImage image = Render();
    const int32_t top = RowTop(0);
    const auto error = Where(image, QRect(100, top, 900, 20), qRgb(255, 100, 100));
    ASSERT_TRUE(error);
    EXPECT_LT(error->left(), 130);
    EXPECT_TRUE(Where(image, QRect(0, top, 100, 20), kBlack, true)) << "the label";

    doc.SetAnnotationTracks({Track({{}}, "Decoding 40%")});
    image = Render();
    EXPECT_FALSE(Where(image, QRect(100, top, 900, 20), qRgb(255, 100, 100)));
    EXPECT_TRUE(Where(image, QRect(100, top, 900, 20), qRgb(170, 170, 170)));
}

TEST_F(DecoderRows, WithoutDecodersThePaintIsTheSame) {
    view.SetMarker1(5);
    const QImage before = Render();
    doc.SetAnnotationTracks({});
    EXPECT_EQ(Render(), before);
    doc.SetAnnotationTracks({Track({{{2, 12, 0, {"x"}}}})});
    EXPECT_NE(Render(), before);
    doc.SetAnnotationTracks({});
    EXPECT_EQ(Render(), before);
}

TEST_F(DecoderRows, AClickOnARowSelectsItsDecoderAndAClickElsewhereLetsGo) {
    doc.SetAnnotationTracks({Track({{{2, 12, 0, {"x"}}}, {}}), Track({{}})});
    Render();
    const int32_t second = RowTop(2);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, second + 5));
    EXPECT_EQ(doc.SelectedTrack(), 1);
    const QImage image = Render();
    EXPECT_EQ(Pixel(image, 500, second + 5), qRgb(40, 40, 80) & 0xFFFFFF) << "the band";
    EXPECT_EQ(Pixel(image, 500, RowTop(0) + 1), 0u) << "the other decoder's rows";
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(500, RowTop(1) + 5));
    EXPECT_EQ(doc.SelectedTrack(), 0);
    const CRect signal = view.TraceRect(*doc.Signals().front());
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(500, signal.top + 2));
    EXPECT_EQ(doc.SelectedTrack(), -1);
    EXPECT_TRUE(doc.Signals().front()->m_selected);
}

TEST_F(DecoderRows, ScrollingReachesTheLastRow) {
    AnnotationTracks tracks;
    for (int k = 0; k < 20; ++k) {
        tracks.push_back(Track({{{2, 12, 0, {"x"}}}, {}}));
    }
    doc.SetAnnotationTracks(tracks);
    view.ScrollRows(-100000);
    const TrackRowLayout last = view.Layout().trackRows.back();
    EXPECT_EQ(last.top + kScreenTrackRowHeight + kScreenRowGap, view.height());
}

TEST_F(DecoderRows, ThePrintedPageHoldsTheRowsBelowTheSignals) {
    doc.SetAnnotationTracks({Track({{{2, 12, 0, {"Data"}}}})});
    Render();
    QImage page(2000, 2800, QImage::Format_RGB32);
    page.setDotsPerMeterX(10000); // one device pixel per 0.1 mm
    page.setDotsPerMeterY(10000);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        view.PrintPage(painter);
    }
    // The signal's row, then the decoder's 50 units further down.
    const int32_t top = doc.Signals().front()->RowHeight() + 50;
    // 46 samples over the 1700 units right of the names: 36 units per sample.
    EXPECT_EQ(Pixel(page, 300 + 4 * 36, top + 10), AnnotationClassColor(0) & 0xFFFFFF);
    EXPECT_EQ(Pixel(page, 300 + 20 * 36, top + 10), qRgb(150, 150, 150) & 0xFFFFFF);
    EXPECT_TRUE(Where(page, QRect(0, top, 300, 60), qRgb(150, 150, 150), true)) << "the label";
    EXPECT_TRUE(Where(page, QRect(300 + 2 * 36 + 10, top + 5, 10 * 36 - 20, 50), kBlack))
        << "the text";
}

} // namespace
