// A view repaints when something it shows has changed, and only then: an idle window with no
// new captures and no input does not paint at all, while a capture, the view's own state, and
// every kind of change to the document each bring exactly the paint that shows them.

#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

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
        view = std::make_unique<CKorvaneView>(doc, &source);
        view->resize(600, 300);
        view->installEventFilter(&counter_);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        WaitForPaint(counter_); // the first paint, however late, is not counted below
        Settle();
    }
    // Runs the event loop until the view's timer has polled the source n more times.
    void Ticks(int n) {
        const int until = source.polls + n;
        while (source.polls < until) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    // Runs the event loop until counter has seen a paint. A loaded machine may take any number
    // of the timer's ticks to deliver it; a paint that never comes ends in the test's time-out.
    static void WaitForPaint(const PaintCounter& counter) {
        while (counter.paints == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    // Lets pending paints happen, then starts counting afresh.
    void Settle() {
        Ticks(3);
        counter_.paints = 0;
    }

    FakeSource source;
    CKorvaneDoc doc;
    PaintCounter counter_;
    std::unique_ptr<CKorvaneView> view;
};

TEST_F(IdleView, WithoutCapturesOrInputItDoesNotPaint) {
    Ticks(50);
    EXPECT_EQ(counter_.paints, 0);
    // It keeps polling the capture number all the while, without taking anything.
    EXPECT_EQ(source.reads, 0);
}

TEST_F(IdleView, ANewCaptureIsTakenAndPaintedOnce) {
    source.number = 7;
    WaitForPaint(counter_);
    EXPECT_EQ(source.reads, 1);
    Settle();
    Ticks(20);
    EXPECT_EQ(counter_.paints, 0);
}

TEST_F(IdleView, EveryChangeToWhatItShowsBringsAPaint) {
    CSignal& bus = *doc.m_signals.front();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"zoom", [&] { view->m_zoom = 0.25; }},
        {"scroll along the samples", [&] { view->m_firstSample = 40; }},
        {"scroll down the rows", [&] { view->m_scrollY = -20; }},
        {"marker 1", [&] { view->m_marker1 = 12; }},
        {"marker 2", [&] { view->m_marker2 = 30; }},
        {"selection", [&] { bus.m_selected = true; }},
        {"colour theme", [&] { bus.m_colorTheme = 2; }},
        {"expanded", [&] { bus.m_expanded = false; }},
        {"name", [&] { bus.m_name = u"renamed"; }},
        {"frozen", [&] { bus.m_freeze = true; }},
        {"analog", [&] { bus.m_analog = true; }},
        {"analog range", [&] { bus.m_max = 99; }},
        {"graph height", [&] { bus.m_graphHeight = 80; }},
        {"radix", [&] { bus.m_radix = RadixBinary; }},
        {"field, values re-derived",
         [&] {
             bus.SetField(2, 4);
             bus.Rederive();
         }},
        {"values rewritten alike", [&] { bus.Rederive(); }},
        {"trigger position", [&] { doc.m_triggerIndex = 3; }},
        {"a signal duplicated", [&] { doc.OnSignalsDuplicateSelected(); }},
        {"a signal deleted", [&] { doc.OnSignalsDeleteSelected(); }},
        {"window size", [&] { view->resize(640, 320); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        WaitForPaint(counter_);
        Settle();
        Ticks(5);
        EXPECT_EQ(counter_.paints, 0) << "after " << what;
    }
}

// A second window on the same document shows what is changed through the first.
TEST_F(IdleView, AChangeMadeThroughOneViewIsPaintedInTheOther) {
    CKorvaneView other(doc, &source);
    PaintCounter paints;
    other.resize(400, 200);
    other.installEventFilter(&paints);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    WaitForPaint(paints);
    Settle();
    paints.paints = 0;
    Ticks(10);
    EXPECT_EQ(paints.paints, 0);
    doc.m_signals.back()->m_selected = true; // as a click in the first view does
    WaitForPaint(paints);
    WaitForPaint(counter_);
}

} // namespace
