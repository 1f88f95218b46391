// SPDX-License-Identifier: GPL-3.0-or-later
// The view and its document: the timer takes a capture only when the published number changes,
// and several views of one document each keep their own geometry.

#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"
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
    EXPECT_EQ(doc.m_triggerIndex, 2048);

    source.Publish(9);
    Deliver();
    EXPECT_EQ(taken.count(), 1);
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(view.LastCapture(), 9);
    EXPECT_EQ(Values(low), (std::vector<uint32_t>{0x02, 0x04, 0x06, 0x08}));
    EXPECT_EQ(Values(frozen), (std::vector<uint32_t>{7, 7}));
    EXPECT_EQ(doc.m_triggerIndex, 2);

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
    EXPECT_EQ(doc.m_triggerIndex, 1);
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
    doc.m_signals.front()->m_selected = true;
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

} // namespace
