// SPDX-License-Identifier: GPL-3.0-or-later
// A view repaints when something it shows has changed, and only then: an idle window with no
// captures and no input neither paints nor runs a timer, while a capture, the view's own
// state, and every kind of change to the document each bring exactly one paint, in every view
// of the document.

#include "model/DocCommands.h"
#include "model/SignalEditor.h"
#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// How long the tests watch a window for a paint that must not come. Nothing waits for a paint
// that must come: that is awaited for as long as it takes.
constexpr int kQuietMs = 100;

class IdleView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        doc.RemoveAllSignals();
        std::vector<uint32_t> counter(5000);
        for (size_t i = 0; i < counter.size(); ++i) {
            counter[i] = static_cast<uint32_t>(i / 7);
        }
        source.words = counter;
        AddSignal(doc, 8, counter);
        AddSignal(doc, 1, counter);
        for (int i = 0; i < 2; ++i) {
            views[i] = std::make_unique<CKorvaneView>(shared, &source);
            views[i]->resize(600 - 200 * i, 250);
            views[i]->installEventFilter(&paints[i]);
            views[i]->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(views[i].get()));
            WaitForPaint(paints[i]); // the first paint, however late, is not counted below
        }
        QTest::qWait(kQuietMs);
        Reset();
    }
    static void WaitForPaint(const PaintCounter& counter) {
        while (counter.paints == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    void Reset() { paints[0].paints = paints[1].paints = 0; }
    // Each view painted exactly once since the last Reset: waits for the paints, then watches
    // for a second one.
    void ExpectOnePaintEach(const std::string& what) {
        for (const PaintCounter& counter : paints) {
            WaitForPaint(counter);
        }
        QTest::qWait(kQuietMs);
        EXPECT_EQ(paints[0].paints, 1) << what;
        EXPECT_EQ(paints[1].paints, 1) << what;
        Reset();
    }
    void ExpectNoPaint(const std::string& what) {
        QTest::qWait(kQuietMs);
        EXPECT_EQ(paints[0].paints, 0) << what;
        EXPECT_EQ(paints[1].paints, 0) << what;
        Reset();
    }

    FakeSource source;
    std::shared_ptr<CKorvaneDoc> shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    PaintCounter paints[2];
    std::unique_ptr<CKorvaneView> views[2];
};

TEST_F(IdleView, WithoutCapturesOrInputNothingRunsAndNothingPaints) {
    for (const auto& view : views) {
        EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(view.get()).empty());
    }
    const int polls = source.polls;
    ExpectNoPaint("idle");
    EXPECT_EQ(source.polls, polls);
    // News that changes nothing and a document that did not change paint nothing either.
    doc.UpdateAllViews();
    ExpectNoPaint("nothing changed");
}

TEST_F(IdleView, ACapturePublishedWhileIdleIsTakenOnceAndPaintedOnce) {
    source.Publish(7);
    ExpectOnePaintEach("capture");
    EXPECT_EQ(source.reads, 1); // one view took it into the document; the other saw it there
    source.Publish(7);
    ExpectNoPaint("the same capture again");
}

// Every setting of a signal, changed by a command as the properties dialog changes it, and
// the selection as a click changes it: each brings one paint in both views. A setting added to
// SignalSettings without a row here fails below.
TEST_F(IdleView, EverySignalSettingBringsOnePaintInEveryView) {
    CSignal& bus = *doc.Signals().front();
    const std::pair<const char*, std::function<void(SignalSettings&)>> settings[] = {
        {"name", [](SignalSettings& s) { s.m_name = u"renamed"; }},
        {"freeze", [](SignalSettings& s) { s.m_freeze = true; }},
        {"expanded", [](SignalSettings& s) { s.m_expanded = false; }},
        {"selected", [](SignalSettings& s) { s.m_selected = true; }},
        {"lane gap", [](SignalSettings& s) { s.m_laneGap = 3; }},
        {"lane height", [](SignalSettings& s) { s.m_laneHeight = 20; }},
        {"bus height", [](SignalSettings& s) { s.m_busHeight = 30; }},
        {"colour theme", [](SignalSettings& s) { s.m_colorTheme = 2; }},
        {"analog", [](SignalSettings& s) { s.m_analog = true; }},
        {"analog minimum", [](SignalSettings& s) { s.m_min = 5; }},
        {"analog maximum", [](SignalSettings& s) { s.m_max = 99; }},
        {"graph height", [](SignalSettings& s) { s.m_graphHeight = 80; }},
        {"radix", [](SignalSettings& s) { s.m_radix = RadixBinary; }},
    };
    // Thirteen settings, laid out as today: one more changes the size.
    static_assert(sizeof(SignalSettings) == sizeof(std::u16string) + 40,
                  "a new signal setting needs its row in this table");
    for (const auto& [what, change] : settings) {
        SignalSettings before = bus;
        if (std::string(what) == "selected") {
            change(bus);
            doc.SelectionChanged();
        } else {
            ASSERT_TRUE(doc.Execute(DocCommands::Change(what, bus, change))) << what;
        }
        ASSERT_FALSE(before == static_cast<SignalSettings&>(bus)) << what;
        doc.UpdateAllViews();
        ExpectOnePaintEach(what);
    }
}

TEST_F(IdleView, EveryOtherChangeBringsOnePaintInTheViewsThatShowIt) {
    CSignal& bus = *doc.Signals().front();
    CKorvaneView& first = *views[0];
    struct Change {
        const char* what;
        std::function<void()> make;
        bool both; // the document's, shown by both views, or the first view's own
    };
    const Change changes[] = {
        {"field, values re-derived",
         [&] {
             doc.Execute(DocCommands::Change("Edit", bus, [](CSignal& s) { s.SetField(2, 4); }));
         },
         true},
        {"the edit undone", [&] { doc.Undo(); }, true},
        {"the edit redone", [&] { doc.Redo(); }, true},
        {"trigger position", [&] { doc.SetTriggerIndex(3); }, true},
        {"a signal duplicated",
         [&] {
             bus.m_selected = true;
             doc.OnSignalsDuplicateSelected();
         },
         true},
        // While the copy makes the rows (297 pixels with the header) taller than the window:
        // rows that fit do not scroll.
        {"scroll down the rows", [&] { first.ScrollRows(-20); }, false},
        {"a signal deleted", [&] { doc.OnSignalsDeleteSelected(); }, true},
        {"zoom", [&] { first.SetZoom(0.25); }, false},
        {"scroll along the samples", [&] { first.ScrollToSample(40); }, false},
        {"marker 1", [&] { first.SetMarker1(12); }, false},
        {"marker 2", [&] { first.SetMarker2(30); }, false},
        {"window size", [&] { first.resize(640, 320); }, false},
    };
    for (const Change& change : changes) {
        change.make();
        doc.UpdateAllViews();
        if (change.both) {
            ExpectOnePaintEach(change.what);
            continue;
        }
        WaitForPaint(paints[0]);
        QTest::qWait(kQuietMs);
        EXPECT_EQ(paints[0].paints, 1) << change.what;
        EXPECT_EQ(paints[1].paints, 0) << change.what;
        Reset();
    }
}

// A click in one window changes the selection; the other window shows it too.
TEST_F(IdleView, AChangeMadeThroughOneViewIsPaintedInTheOther) {
    const CRect row = views[0]->TraceRect(*doc.Signals().back());
    QTest::mouseClick(views[0].get(), Qt::LeftButton, {}, QPoint(row.left + 5, row.top + 2));
    ASSERT_TRUE(doc.Signals().back()->m_selected);
    ExpectOnePaintEach("selection by a click");
}

} // namespace
