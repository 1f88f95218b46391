// SPDX-License-Identifier: GPL-3.0-or-later
// The view and its document: the timer takes a capture only when the published number changes,
// and several views of one document each keep their own geometry.

#include "model/AnnotationTrack.h"
#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"
#include "view/RowItems.h"
#include "view/ViewLayout.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ViewDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }

    // Delivers what the source's news queued for the views.
    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    static std::vector<uint32_t> Values(const CSignal& s) {
        std::vector<uint32_t> v(static_cast<size_t>(s.Count()));
        s.Values().Read(0, s.Count(), v.data());
        return v;
    }
};

TEST_F(ViewDocument, ACaptureIsTakenOnlyWhenThePublishedNumberChanges) {
    const auto shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    CSignal& low = AddSignal(doc, 8, {});
    CSignal& frozen = AddSignal(doc, 8, {7, 7});
    frozen.m_freeze = true;
    FakeSource source;
    source.words = {0x0102, 0x0304, 0x0506, 0x0708};
    CKorvaneView view(shared, &source);
    QSignalSpy taken(&view, &CKorvaneView::captureTaken);

    // News of the number the view opened with takes nothing.
    source.Publish(0);
    Deliver();
    EXPECT_EQ(source.reads, 0);
    EXPECT_EQ(low.Count(), 0);
    EXPECT_EQ(doc.TriggerIndex(), 2048);

    source.Publish(9);
    Deliver();
    EXPECT_EQ(taken.count(), 1);
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(view.LastCapture(), 9);
    EXPECT_EQ(Values(low), (std::vector<uint32_t>{0x02, 0x04, 0x06, 0x08}));
    EXPECT_EQ(Values(frozen), (std::vector<uint32_t>{7, 7}));
    EXPECT_EQ(doc.TriggerIndex(), 2);

    // The capture's bytes change under the same number: the signals keep what they took and
    // the source is not read again.
    source.words = {0xAA, 0xBB};
    source.Publish(9);
    Deliver();
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(taken.count(), 1);
    EXPECT_EQ(Values(low), (std::vector<uint32_t>{0x02, 0x04, 0x06, 0x08}));

    // Any other number is a new capture, a smaller one too.
    source.Publish(3);
    Deliver();
    EXPECT_EQ(taken.count(), 2);
    EXPECT_EQ(source.reads, 2);
    EXPECT_EQ(Values(low), (std::vector<uint32_t>{0xAA, 0xBB}));
    EXPECT_EQ(doc.TriggerIndex(), 1);
}

TEST_F(ViewDocument, AViewTakesOnlyCapturesPublishedAfterItOpened) {
    // A document read from a file while the engine holds capture 4.
    const auto shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    CSignal& saved = AddSignal(doc, 8, {0x55, 0x66});
    FakeSource source;
    source.words = {0x01, 0x02, 0x03};
    source.number = 4;
    CKorvaneView view(shared, &source);
    QSignalSpy taken(&view, &CKorvaneView::captureTaken);

    source.Publish(4); // news of what it held before: the file's values stay
    Deliver();
    EXPECT_EQ(source.reads, 0);
    EXPECT_EQ(Values(saved), (std::vector<uint32_t>{0x55, 0x66}));

    source.Publish(5);
    Deliver();
    EXPECT_EQ(taken.count(), 1);
    EXPECT_EQ(Values(saved), (std::vector<uint32_t>{0x01, 0x02, 0x03}));
}

TEST_F(ViewDocument, ViewWithoutSourceShowsTheDocument) {
    const auto shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    CKorvaneView view(shared, nullptr);
    EXPECT_EQ(&view.GetDocument(), &doc);
    EXPECT_FALSE(view.accessibleName().isEmpty());
    view.resize(300, 200);
    const QImage image = view.grab().toImage();
    // The header band leaves the corner above the name column black.
    EXPECT_EQ(Pixel(image, 50, 5), 0u);
    // The default document's "all_bits" row: its name is written.
    bool text = false;
    for (int y = 57; y < 70 && !text; ++y) {
        for (int x = 2; x < 60 && !text; ++x) {
            text = Pixel(image, x, y) != 0;
        }
    }
    EXPECT_TRUE(text);
}

TEST_F(ViewDocument, TwoViewsOfOneDocumentKeepTheirOwnRectangles) {
    const auto shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    doc.RemoveAllSignals();
    std::vector<uint32_t> counter(1000);
    for (size_t i = 0; i < counter.size(); ++i) {
        counter[i] = static_cast<uint32_t>(i / 7);
    }
    CSignal& bus = AddSignal(doc, 8, counter, false);
    CSignal& bit = AddSignal(doc, 1, counter);
    CKorvaneView near(shared, nullptr);
    CKorvaneView far(shared, nullptr);
    near.resize(1000, 300);
    far.resize(1000, 300);
    far.SetZoom(1.0);
    const QImage a = near.grab().toImage();
    const QImage b = far.grab().toImage();

    EXPECT_EQ(near.TraceRect(bus), (CRect{100, 55, 100 + 46 * 20, 81}));
    EXPECT_EQ(far.TraceRect(bus), (CRect{100, 55, 100 + 891, 81}));
    EXPECT_EQ(near.TraceRect(bit), (CRect{100, 91, 100 + 46 * 20, 107}));
    EXPECT_EQ(far.TraceRect(bit), (CRect{100, 91, 100 + 891, 107}));
    EXPECT_EQ(near.NameRect(bit), far.NameRect(bit));

    // The same signals in the same rows: the name columns are alike pixel for pixel.
    EXPECT_EQ(a.copy(0, 0, 100, 300), b.copy(0, 0, 100, 300));
    EXPECT_NE(a.copy(100, 55, 900, 60), b.copy(100, 55, 900, 60));

    // A command removes a signal; both views repaint without it.
    doc.Signals().front()->m_selected = true;
    doc.OnSignalsDeleteSelected();
    doc.UpdateAllViews();
    near.grab();
    far.grab();
    EXPECT_EQ(near.TraceRect(bit), (CRect{100, 55, 100 + 46 * 20, 71}));
    EXPECT_EQ(far.TraceRect(bit), (CRect{100, 55, 100 + 891, 71}));
}

// The layout is a function of the document and the view's place alone: rows stack from the
// header down, the visible range is lowered to each row's count in turn, and a row without
// values has no trace.
TEST_F(ViewDocument, LayoutStacksRowsAndLowersTheRangeRowByRow) {
    const auto shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    doc.RemoveAllSignals();
    const CSignal& bus = AddSignal(doc, 4, std::vector<uint32_t>(1000, 3), false);
    const CSignal& empty = AddSignal(doc, 1, {});
    const CSignal& shorter = AddSignal(doc, 1, std::vector<uint32_t>(30, 1));
    const CSignal& after = AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    const ViewLayout layout = LayoutView(doc, ViewPlace{20.0, 0, 0, 55, 100, 1000});
    ASSERT_EQ(layout.rows.size(), 4u);
    EXPECT_EQ(layout.step, 20);
    EXPECT_EQ(layout.Find(bus)->top, 55);
    EXPECT_EQ(layout.Find(bus)->last, 45);
    EXPECT_EQ(layout.Find(bus)->traceRect, (CRect{100, 55, 100 + 46 * 20, 81}));
    EXPECT_EQ(layout.Find(bus)->nameRect, (CRect{0, 55, 100, 81}));
    EXPECT_EQ(layout.Find(empty)->top, 91);
    EXPECT_EQ(layout.Find(empty)->traceRect, CRect{});
    EXPECT_EQ(layout.Find(shorter)->top, 117);
    EXPECT_EQ(layout.Find(shorter)->last, 29);
    EXPECT_EQ(layout.Find(after)->last, 29); // lowered by the row above it
    EXPECT_EQ(layout.lastSample, 29);
    EXPECT_EQ(layout.sampleCount, 1000);

    // A view that has never painted hits the same rows.
    CKorvaneView view(shared, nullptr);
    view.resize(1000, 400);
    EXPECT_EQ(view.TraceRect(bus), layout.Find(bus)->traceRect);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(300, 60));
    EXPECT_TRUE(bus.m_selected);
}

// The rows as items, in the layout's order: a signal's row (bus or analog graph) with the band
// under it, then each decoder row. They stack as the layout does, and a point hits the name or
// the trace of the row it lies in, a decoder's rows anywhere on them, and nothing in a gap.
TEST_F(ViewDocument, RowItemsFollowTheLayoutAndAPointHitsTheRowItLiesIn) {
    const auto shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    doc.RemoveAllSignals();
    const CSignal& bus = AddSignal(doc, 4, std::vector<uint32_t>(1000, 3), false);
    CSignal& graph = AddSignal(doc, 8, std::vector<uint32_t>(1000, 7), false);
    graph.m_analog = true;
    auto track = std::make_shared<AnnotationTrack>();
    track->stackText = "uart:rx=0";
    track->rows.emplace_back("UART: a");
    track->rows.emplace_back("UART: b");
    for (CAnnotationRow& row : track->rows) {
        row.Finish();
    }
    doc.SetAnnotationTracks({track});
    const ViewLayout layout = LayoutView(doc, ViewPlace{20.0, 0, 0, 55, 100, 1000});
    const CRowItems items(layout, doc, TraceMedium::Screen);

    ASSERT_EQ(items.Items().size(), 6u);
    EXPECT_NE(dynamic_cast<const CBusItem*>(items.Items()[0]), nullptr);
    EXPECT_NE(dynamic_cast<const CDifferenceBandItem*>(items.Items()[1]), nullptr);
    EXPECT_NE(dynamic_cast<const CAnalogItem*>(items.Items()[2]), nullptr);
    EXPECT_NE(dynamic_cast<const CTrackRowItem*>(items.Items()[4]), nullptr);
    EXPECT_NE(dynamic_cast<const CTrackRowItem*>(items.Items()[5]), nullptr);
    int64_t top = 55;
    for (const IRowItem* item : items.Items()) {
        if (item->Height() > 0) {
            EXPECT_EQ(item->Top(), top);
        }
        top += item->Height() + item->Gap();
    }
    EXPECT_EQ(items.TotalHeight(), top - 55);
    EXPECT_EQ(items.TotalHeight(), bus.RowHeight() + graph.RowHeight() + 2 * kScreenRowGap +
                                       2 * kScreenTrackRowHeight + kScreenRowGap);

    const RowLayout& busRow = *layout.Find(bus);
    const RowLayout& graphRow = *layout.Find(graph);
    const TrackRowLayout& second = layout.trackRows.at(1);
    struct Case {
        int32_t x, y;
        RowHit::Part part;
        const CSignal* signal;
        int32_t track;
    };
    const Case cases[] = {
        {50, busRow.top + 1, RowHit::Part::Name, &bus, -1},
        {300, busRow.top + 1, RowHit::Part::Trace, &bus, -1},
        {300, busRow.traceRect.bottom + 2, RowHit::Part::None, nullptr, -1}, // the gap below
        {300, graphRow.top + 3, RowHit::Part::Trace, &graph, -1},
        {20, second.top + 1, RowHit::Part::Trace, nullptr, 0},
        {1100, busRow.top + 1, RowHit::Part::None, nullptr, -1}, // right of every trace
    };
    for (const Case& c : cases) {
        const RowHit hit = items.HitAt(c.x, c.y);
        EXPECT_EQ(hit.part, c.part) << c.x << "," << c.y;
        EXPECT_EQ(hit.signal, c.signal) << c.x << "," << c.y;
        EXPECT_EQ(hit.track, c.track) << c.x << "," << c.y;
    }
}

} // namespace
