// SPDX-License-Identifier: GPL-3.0-or-later
// The view's place as a caller sets it: zoom, scroll, centring, fitting and markers stay within
// the limits the mouse keeps, read back as they were set, and each call that changes what the
// view shows brings one paint while one that changes nothing brings none, as the mouse's own.

#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"

#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

class ViewPlaceApi : public ViewOnEmptyDocument {
protected:
    void SetUp() override {
        ViewOnEmptyDocument::SetUp();
        view.installEventFilter(&counter);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Paints since the last call, once every paint asked for has been delivered.
    int Paints() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const int n = counter.paints;
        counter.paints = 0;
        return n;
    }

    PaintCounter counter;
};

TEST_F(ViewPlaceApi, ZoomStaysWithinTheWheelsLargestAndIgnoresWhatIsNoZoom) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    view.ScrollToSample(30);
    view.SetZoom(1000.0);
    EXPECT_DOUBLE_EQ(view.Zoom(), 160.0);
    EXPECT_EQ(view.FirstSample(), 30); // the first sample stays
    view.SetZoom(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(view.Zoom(), 160.0);
    // Below the wheel's last notch is allowed: a caller may show more than the capture.
    view.SetZoom(1.0 / 64);
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0 / 64);
    EXPECT_EQ(view.Layout().step, -64);
    for (const double none : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        view.SetZoom(none);
        EXPECT_DOUBLE_EQ(view.Zoom(), 1.0 / 64) << none;
    }
}

TEST_F(ViewPlaceApi, ScrollAndCentreNeverGoBeforeTheFirstSample) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    view.ScrollToSample(-5);
    EXPECT_EQ(view.FirstSample(), 0);
    view.ScrollToSample(2000); // past the capture's end, as a drag zoomed in can go
    EXPECT_EQ(view.FirstSample(), 2000);
    // 45 samples over 900 pixels at 20 per sample: sample 100 covers x 540..559.
    view.CentreSample(100);
    EXPECT_EQ(view.FirstSample(), 78);
    EXPECT_GE(view.SampleAtX(550), 100.0);
    EXPECT_LT(view.SampleAtX(550), 101.0);
    view.CentreSample(3);
    EXPECT_EQ(view.FirstSample(), 0);
}

TEST_F(ViewPlaceApi, RowsScrollAsADragKeepsThem) {
    CSignal& s = AddSignal(doc, 12, std::vector<uint32_t>(100, 0));
    s.m_analog = true;
    s.m_graphHeight = 290; // a row of 300 with the gap, under the header of 55
    view.resize(1000, 200);
    view.ScrollRows(-100);
    EXPECT_EQ(view.ScrollY(), -100);
    view.ScrollRows(-1000); // the last row's bottom meets the client's bottom
    EXPECT_EQ(view.ScrollY(), -155);
    view.ScrollRows(50);
    EXPECT_EQ(view.ScrollY(), 0);
    view.resize(1000, 500); // every row fits: nothing to scroll
    view.ScrollRows(-10);
    EXPECT_EQ(view.ScrollY(), 0);
}

TEST_F(ViewPlaceApi, MarkersAreSetWhereAskedAndDrawnAsTheMenuSetsThem) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    doc.SetTriggerIndex(-100);
    view.SetMarker1(12);
    view.SetMarker2(3000); // beyond this capture: a marker outlives the capture it was set on
    EXPECT_EQ(view.Marker1(), 12);
    EXPECT_EQ(view.Marker2(), 3000);
    // Its flag stands at x = 340, as when the context menu sets it.
    const QImage image = view.grab().toImage();
    EXPECT_EQ(Pixel(image, 340, 200), qRgb(80, 80, 40) & 0xFFFFFF);
    EXPECT_EQ(Pixel(image, 342, 200), 0u);
    view.SetMarker1(-7);
    EXPECT_EQ(view.Marker1(), -1);
    EXPECT_EQ(view.Marker2(), 3000);
    view.ClearMarkers();
    EXPECT_EQ(view.Marker2(), -1);
}

TEST_F(ViewPlaceApi, ZoomToFitShowsTheWholeCaptureFromItsStart) {
    view.ZoomToFit(); // no capture: nothing to fit
    EXPECT_DOUBLE_EQ(view.Zoom(), 20.0);
    CSignal& s = AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    view.SetZoom(30.0);
    view.ScrollToSample(300);
    view.ZoomToFit();
    // 1000 samples over 890 pixels: two per pixel.
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.5);
    EXPECT_EQ(view.FirstSample(), 0);
    EXPECT_EQ(view.Layout().lastSample, 999);
    EXPECT_EQ(view.TraceRect(s).right, 100 + 500);
    // A short capture is spread wide, up to the wheel's largest zoom.
    s.SetValues(std::vector<uint32_t>(100, 0).data(), 100);
    view.ZoomToFit();
    EXPECT_DOUBLE_EQ(view.Zoom(), 8.0);
    EXPECT_EQ(view.TraceRect(s).right, 100 + 800);
}

TEST_F(ViewPlaceApi, EachChangePaintsOnceAndNoChangePaintsNothing) {
    AddSignal(doc, 8, std::vector<uint32_t>(1000, 0)); // rows taller than the view: they scroll
    AddSignal(doc, 8, std::vector<uint32_t>(1000, 0));
    view.resize(1000, 300);
    view.grab();
    Paints();
    const auto wheel = [this](QPoint p) {
        QWheelEvent event(p, view.mapToGlobal(p), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    };
    const struct {
        const char* what;
        std::function<void()> act;
        int paints;
    } steps[] = {
        {"zoom", [&] { view.SetZoom(30.0); }, 1},
        {"the same zoom", [&] { view.SetZoom(30.0); }, 0},
        {"no zoom", [&] { view.SetZoom(-1.0); }, 0},
        {"scroll", [&] { view.ScrollToSample(10); }, 1},
        {"the same scroll", [&] { view.ScrollToSample(10); }, 0},
        {"scroll before the start", [&] { view.ScrollToSample(-3); }, 1},
        {"again before the start", [&] { view.ScrollToSample(-1); }, 0},
        {"centre", [&] { view.CentreSample(500); }, 1},
        {"centre the same", [&] { view.CentreSample(500); }, 0},
        {"rows", [&] { view.ScrollRows(-20); }, 1},
        {"the same rows", [&] { view.ScrollRows(-20); }, 0},
        {"marker 1", [&] { view.SetMarker1(5); }, 1},
        {"the same marker 1", [&] { view.SetMarker1(5); }, 0},
        {"marker 2", [&] { view.SetMarker2(9); }, 1},
        {"clear", [&] { view.ClearMarkers(); }, 1},
        {"clear again", [&] { view.ClearMarkers(); }, 0},
        {"fit", [&] { view.ZoomToFit(); }, 1},
        {"fit again", [&] { view.ZoomToFit(); }, 0},
        {"the wheel", [&] { wheel(QPoint(550, 200)); }, 1},
        {"the wheel over the names", [&] { wheel(QPoint(50, 200)); }, 0},
        // A press repaints for the selection it may change; the drag then moves the view.
        {"a press", [&] { QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(500, 200)); }, 1},
        {"a drag", [&] { QTest::mouseMove(&view, QPoint(540, 200)); }, 1},
        {"no drag", [&] { QTest::mouseMove(&view, QPoint(540, 200)); }, 0},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(Paints(), step.paints) << step.what;
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(540, 200));
}

} // namespace
