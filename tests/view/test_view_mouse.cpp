// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse on a shown view, through real Qt events: selection by click and Ctrl+click,
// dragging to pan and scroll, the wheel zooming about the pointer, Ctrl and Shift over an
// analog trace, the double-click on a row, and the context menu with its commands.

#include "model/SignalEditor.h"
#include "tests/view/ViewTestSupport.h"
#include "view/KorvaneView.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Records which signals it was asked to edit and accepts nothing. The view owns it; the record
// outlives it.
class RecordingEditor : public ISignalEditor {
public:
    // Holds a reference to the caller's vector, not a copy, so the test can read the record after
    // the view has taken ownership of the editor. The vector must therefore outlive the editor.
    explicit RecordingEditor(std::vector<CSignal*>& edited) : m_edited(edited) {}
    // Returns false, as an editor does whose dialog was cancelled, so a test can count how often
    // it was asked without the signal being altered here.
    bool Edit(CSignal& signal) override {
        m_edited.push_back(&signal);
        return false;
    }

private:
    std::vector<CSignal*>& m_edited;
};

// Builds n consecutive values beginning at from, so that sample i holds from + i. Expected minima
// and maxima then follow directly from sample indices: Ramp(101, 10) runs from 10 to 110. n must
// not be negative, as it is cast to the unsigned vector size.
std::vector<uint32_t> Ramp(int n, int from = 0) {
    std::vector<uint32_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<size_t>(i)] = static_cast<uint32_t>(from + i);
    }
    return v;
}

// Puts the empty-document view on screen and drives it with synthesized input. The helpers send
// events synchronously, so a test can check the view's state on the line after the call. Expected
// numbers rest on the header ending at y 55, traces starting at x 100 and a starting zoom of 20
// pixels per sample.
class ViewMouse : public ViewOnEmptyDocument {
protected:
    void SetUp() override {
        ViewOnEmptyDocument::SetUp();
        view.show();
        // Popups and mouse delivery need a window that is really up. A failed ASSERT in SetUp
        // makes gtest skip the test body, so no test runs against an unexposed view.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override {
        // Some tests end with the context menu still open. Left there, it would be the active
        // popup in the next test, where RightClick could return it in place of the new menu.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }
    // Sends one wheel event at p in view coordinates. A delta of 120 is one notch of an ordinary
    // wheel, positive for zooming in. A non-null angle replaces delta altogether, which is how a
    // sideways turn such as (120, 0) is made.
    void Wheel(QPoint p, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QPoint angle = {}) {
        const QPoint a = angle.isNull() ? QPoint(0, delta) : angle;
        QWheelEvent event(p, view.mapToGlobal(p), QPoint(), a, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    // Presses at from and moves to to, but leaves the button down. The caller can go on with
    // further moves measured from the same press, and has to release the button itself.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&view, to);
    }

    // Returns the menu that the click opened, or null if no popup is active or the popup is not a
    // QMenu. The lookup comes after both mouse events have returned, so the menu has to open
    // without blocking in a loop of its own.
    QMenu* RightClick(QPoint p) {
        QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, p);
        QTest::mouseRelease(&view, Qt::RightButton, Qt::NoModifier, p);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Chooses an item of the open context menu with the mouse.
    void Choose(QMenu* menu, const QString& text) {
        // An ASSERT leaves only this helper, not the test that called it. The caller runs on, and
        // its own expectations then fail as well.
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            // The text must match exactly, including any ampersand and the tab with the shortcut:
            // the cut item is "Cu&t\tCtrl+X", not "Cut".
            if (action->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(action).center());
                return;
            }
        }
        // Reached only when the loop found no match, since a successful click returns from inside
        // it.
        FAIL() << "no item " << text.toStdString();
    }
};

TEST_F(ViewMouse, ClickSelectsOneTraceAndCtrlClickTogglesOne) {
    CSignal& bus = AddSignal(doc, 8, Ramp(100), false); // rows 55..81
    CSignal& a = AddSignal(doc, 1, Ramp(100));          // 91..107
    CSignal& b = AddSignal(doc, 1, Ramp(100));          // 117..133
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    EXPECT_TRUE(bus.m_selected);
    EXPECT_FALSE(a.m_selected);

    // y 100 falls in the row of a, 91 to 107. The bus must stay selected here, which is what
    // separates Ctrl+click from the plain click above.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 100));
    EXPECT_TRUE(bus.m_selected);
    EXPECT_TRUE(a.m_selected);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 100));
    EXPECT_FALSE(a.m_selected);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 120));
    EXPECT_TRUE(b.m_selected);

    // Ctrl+click on the header changes nothing; a plain click there clears every selection.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 20));
    EXPECT_TRUE(bus.m_selected);
    EXPECT_TRUE(b.m_selected);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    EXPECT_FALSE(bus.m_selected);
    EXPECT_FALSE(b.m_selected);

    // A plain click on the name column clears too: only traces select.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    EXPECT_FALSE(bus.m_selected);
    // The selection shows at once: a selected bus draws in the selected theme colours.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    // The mask drops the alpha byte that qRgb sets to 255, leaving the bare colour for the
    // comparison. The same mask is used for the marker flag's colour further down.
    EXPECT_EQ(Pixel(view.grab().toImage(), 110, 58), qRgb(0, 255, 0) & 0xFFFFFF);
}

// One notch multiplies the zoom by 1.5. Under x 550 lies sample (550 - 100) / 20 = 22.5. At 30
// pixels per sample, 450 pixels hold 15 samples, so the first one becomes 22.5 - 15 = 7.5,
// truncated to 7.
TEST_F(ViewMouse, WheelZoomsAboutThePointer) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    ASSERT_EQ(view.Layout().lastSample, 45);
    Wheel(QPoint(550, 200), 120);
    EXPECT_DOUBLE_EQ(view.Zoom(), 30.0);
    EXPECT_EQ(view.Layout().step, 30);
    EXPECT_EQ(view.FirstSample(), 7);
    // The visible range follows.
    EXPECT_EQ(view.Layout().lastSample, 7 + 890 / 30 + 1);
}

TEST_F(ViewMouse, WheelKeepsThePointerOverItsSampleWhenTheCaptureEndsInside) {
    // 4096 samples at 4 per pixel end at x = 1124, well inside a client 1200 wide.
    view.resize(1200, 400);
    AddSignal(doc, 1, std::vector<uint32_t>(4096, 0));
    view.SetZoom(0.25);
    ASSERT_EQ(view.Layout().lastSample, 4095);
    // Under x = 612 lies sample 2048, and stays there.
    Wheel(QPoint(612, 200), 120);
    EXPECT_EQ(view.Layout().step, -3);
    EXPECT_EQ(view.FirstSample(), 512);
    EXPECT_DOUBLE_EQ(view.SampleAtX(612), 2048);
}

TEST_F(ViewMouse, WheelOutStopsWhenTheCaptureFits) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    Wheel(QPoint(550, 200), -120);
    EXPECT_DOUBLE_EQ(view.Zoom(), 20.0 / 1.5);
    EXPECT_EQ(view.Layout().step, 13);
    // Keeping sample 22.5 under the pointer would need a first sample of about 22.5 - 450 / 13 =
    // -12, so the start is held at 0.
    EXPECT_EQ(view.FirstSample(), 0);
    for (int i = 0; i < 12; ++i) {
        Wheel(QPoint(550, 200), -120);
    }
    // Thirteen notches have been sent, but the two bounds leave room for just one value of the
    // series 20 / 1.5^k: k = 8, about 0.78. k = 7 gives 1.17, which is too large, and k = 9 gives
    // 0.52, which fails the second check. The last five notches must therefore have changed
    // nothing.
    EXPECT_LE(view.Zoom(), 1.0);
    EXPECT_GT(view.Zoom() * 1.5, 1.0);
}

TEST_F(ViewMouse, WheelInStopsAt160) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    std::vector<double> zooms;
    for (int i = 0; i < 7; ++i) {
        Wheel(QPoint(550, 200), 120);
        zooms.push_back(view.Zoom());
    }
    // The sixth notch would give 151.875 * 1.5 = 227.8 and is cut to 160. The seventh shows that
    // the limit holds once it is reached.
    const std::vector<double> expected{30, 45, 67.5, 101.25, 151.875, 160, 160};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(zooms[i], expected[i]) << i;
    }
}

TEST_F(ViewMouse, WheelLeavesTheZoomAloneWhereItCannotZoom) {
    Wheel(QPoint(550, 200), -120); // no capture: out has no limit to approach
    EXPECT_DOUBLE_EQ(view.Zoom(), 20.0);
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    Wheel(QPoint(60, 200), 120); // over the name column
    EXPECT_DOUBLE_EQ(view.Zoom(), 20.0);
    Wheel(QPoint(550, 200), 0, Qt::NoModifier, QPoint(120, 0)); // sideways
    EXPECT_DOUBLE_EQ(view.Zoom(), 20.0);
}

TEST_F(ViewMouse, CtrlWheelOverAnAnalogTraceChangesItsHeight) {
    CSignal& s = AddSignal(doc, 12, Ramp(100));
    s.m_analog = true; // rows 55..105
    std::vector<int32_t> heights;
    for (int i = 0; i < 6; ++i) {
        Wheel(QPoint(300, 80), 120, Qt::ControlModifier);
        heights.push_back(s.m_graphHeight);
    }
    // The height doubles per notch from 50. After 800 the next doubling would give 1600 and is cut
    // to 1024, where it stays.
    EXPECT_EQ(heights, (std::vector<int32_t>{100, 200, 400, 800, 1024, 1024}));
    EXPECT_DOUBLE_EQ(view.Zoom(), 20.0);

    s.m_graphHeight = 50;
    Wheel(QPoint(300, 80), -120, Qt::ControlModifier);
    // Turning the other way halves the height: 50 / 2 = 25 lies below the smallest height, so the
    // result is 32, and a further notch leaves it there.
    EXPECT_EQ(s.m_graphHeight, 32);
    Wheel(QPoint(300, 70), -120, Qt::ControlModifier);
    EXPECT_EQ(s.m_graphHeight, 32);
    // The row shrank at once.
    EXPECT_EQ(view.TraceRect(s).bottom, 55 + 32);
}

TEST_F(ViewMouse, CtrlWheelElsewhereZoomsTheTime) {
    AddSignal(doc, 8, Ramp(1000), false); // a bus: rows 55..81
    CSignal& a = AddSignal(doc, 12, Ramp(1000));
    a.m_analog = true;
    // y 60 lies on the bus, not on the analog trace below it. Ctrl then makes no difference: the
    // time zoom takes its usual step from 20 to 30, and the graph keeps its height.
    Wheel(QPoint(550, 60), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.Zoom(), 30.0);
    EXPECT_EQ(a.m_graphHeight, 50);
}

TEST_F(ViewMouse, ShiftWheelNarrowsOrWidensTheValueRange) {
    CSignal& s = AddSignal(doc, 12, Ramp(100));
    s.m_analog = true; // 55..105: the middle is y 80
    Wheel(QPoint(300, 80), 120, Qt::ShiftModifier);
    // With the pointer on the middle of the row both ends move by the same amount. A notch inwards
    // keeps three quarters of the range: 1024 shrinks to 768, which is 512 - 384 = 128 to 512 +
    // 384 = 896.
    EXPECT_EQ(s.m_min, 128);
    EXPECT_EQ(s.m_max, 896);
    s.m_min = 0;
    s.m_max = 1024;
    Wheel(QPoint(300, 80), -120, Qt::ShiftModifier);
    // A notch outwards takes four thirds of the range: 1024 grows to 1365.33, so the ends are 512
    // - 682.67 and 512 + 682.67, truncated towards zero to -170 and 1194.
    EXPECT_EQ(s.m_min, -170);
    EXPECT_EQ(s.m_max, 1194);
    EXPECT_DOUBLE_EQ(view.Zoom(), 20.0);
}

TEST_F(ViewMouse, DragPansTheTimeAxis) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    view.ScrollToSample(10);
    Drag(QPoint(500, 200), QPoint(540, 200));
    // 40 pixels at 20 per sample are two samples, so the first goes from 10 to 8.
    EXPECT_EQ(view.FirstSample(), 8); // right shows earlier samples
    QTest::mouseMove(&view, QPoint(455, 200));
    EXPECT_EQ(view.FirstSample(), 12); // measured from the press: 10 + 45/20
    QTest::mouseMove(&view, QPoint(900, 200));
    // 400 pixels right of the press would give 10 - 20 = -10, and the view stops at sample 0.
    EXPECT_EQ(view.FirstSample(), 0);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(900, 200));
    // Without the button a move does nothing.
    QTest::mouseMove(&view, QPoint(100, 200));
    EXPECT_EQ(view.FirstSample(), 0);
}

TEST_F(ViewMouse, DragLeftIsIgnoredWhileTheCaptureFits) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    view.SetZoom(0.25); // 4 samples per pixel: 1000 samples take 250 pixels
    view.ScrollToSample(100);
    Drag(QPoint(500, 200), QPoint(450, 300));
    // 50 pixels to the left would be 200 samples forward, to 300. With the whole capture narrower
    // than the trace area the first sample stays at 100, while a drag to the right still works: 10
    // pixels take back 40 samples.
    EXPECT_EQ(view.FirstSample(), 100);
    Drag(QPoint(500, 200), QPoint(510, 200));
    EXPECT_EQ(view.FirstSample(), 60);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(510, 200));
}

TEST_F(ViewMouse, DragScrollsRowsWithinTheirHeight) {
    CSignal& s = AddSignal(doc, 12, Ramp(100));
    s.m_analog = true;
    s.m_graphHeight = 290; // rows of 300 with the gap
    view.resize(1000, 500);
    Drag(QPoint(500, 300), QPoint(500, 100));
    // Below the header 500 - 55 = 445 pixels are free, more than the 300 the rows need, so there
    // is nothing to scroll.
    EXPECT_EQ(view.ScrollY(), 0);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(500, 100));

    view.resize(1000, 200);
    Drag(QPoint(500, 190), QPoint(500, 90));
    EXPECT_EQ(view.ScrollY(), -100);
    QTest::mouseMove(&view, QPoint(500, 0));
    // With a client 200 high, 145 pixels remain for 300 pixels of rows, so the scroll position can
    // go down to 145 - 300 = -155. The 190 pixels dragged since the press would go past that.
    EXPECT_EQ(view.ScrollY(), -155);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(500, 0));
    Drag(QPoint(500, 20), QPoint(500, 199));
    // Dragging down by 179 from -155 would reach 24, and the rows stop at 0, directly under the
    // header.
    EXPECT_EQ(view.ScrollY(), 0);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(500, 199));
}

TEST_F(ViewMouse, DoubleClickOnABusTogglesItsLanes) {
    CSignal& bus = AddSignal(doc, 4, Ramp(100), false);
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    EXPECT_TRUE(bus.m_expanded);
    // The row's rectangle has to follow the expanded state at once, because later clicks are
    // matched against it.
    EXPECT_EQ(view.TraceRect(bus).bottom, 55 + bus.RowHeight());
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    EXPECT_FALSE(bus.m_expanded);
}

TEST_F(ViewMouse, DoubleClickOnAnAnalogTraceFitsItsRangeToTheVisibleSamples) {
    CSignal& s = AddSignal(doc, 8, Ramp(101, 10)); // values 10 ... 110
    s.m_analog = true;
    view.SetZoom(1.0); // every sample visible
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    // The fitted range leaves 5 percent of the span plus one half free at either end, then
    // truncates: 10 - 5 - 0.5 = 4.5 gives 4, and 110 + 5 + 0.5 = 115.5 gives 115.
    EXPECT_EQ(s.m_min, 4);
    EXPECT_EQ(s.m_max, 115);

    // Only the samples shown count: 10 ... 55 at 20 pixels per sample.
    view.SetZoom(20.0);
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    EXPECT_EQ(s.m_min, static_cast<int32_t>(10 - 2.25 - 0.5));
    EXPECT_EQ(s.m_max, static_cast<int32_t>(55 + 2.25 + 0.5));
}

TEST_F(ViewMouse, DoubleClickOnAnAnalogTraceOfOneSample) {
    CSignal& s = AddSignal(doc, 8, {77});
    s.m_analog = true;
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(110, 80));
    // A lone sample has no span to fit, and the range becomes -1 to 1 whatever its value. The 77
    // lies outside it.
    EXPECT_EQ(s.m_min, -1);
    EXPECT_EQ(s.m_max, 1);
}

TEST_F(ViewMouse, DoubleClickOnANameOpensTheEditorWhenThereIsOne) {
    AddSignal(doc, 1, Ramp(10));
    CSignal& second = AddSignal(doc, 1, Ramp(10)); // rows 81..97
    // No editor has been set yet, so this double-click has to pass without effect. The one
    // recorded call further down comes from the second double-click.
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 85));
    std::vector<CSignal*> edited;
    view.SetSignalEditor(std::make_unique<RecordingEditor>(edited));
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 85));
    EXPECT_EQ(edited, std::vector<CSignal*>{&second});
    // Nothing under the pointer: nothing opens, nothing toggles.
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 300));
    EXPECT_EQ(edited.size(), 1u);
    // The view belongs to the fixture and outlives the local vector. Dropping the editor here
    // keeps it from holding a reference to a vector that is gone. The Edit test below does the
    // same.
    view.SetSignalEditor(nullptr);
}

TEST_F(ViewMouse, ContextMenuHoldsTheCommandsInOrder) {
    QMenu* menu = RightClick(QPoint(330, 200));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(items,
              (QStringList{"Set Marker 1", "Set Marker 2", "Clear Markers", "-", "Cu&t\tCtrl+X",
                           "&Copy\tCtrl+C", "&Paste\tCtrl+V", "-", "Edit..."}));
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (!action->isSeparator()) {
            // On a document without signals the three clipboard commands are disabled and the rest
            // stay enabled. Each action carries its command id as its data, so the check does not
            // depend on the menu texts.
            EXPECT_EQ(action->isEnabled(),
                      id != ID_EDIT_CUT && id != ID_EDIT_COPY && id != ID_EDIT_PASTE)
                << action->text().toStdString();
        }
    }
    EXPECT_EQ(view.ContextPoint(), QPoint(330, 200));
}

TEST_F(ViewMouse, SetMarkerTakesTheSampleUnderTheRightClick) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    doc.SetTriggerIndex(-100);
    Choose(RightClick(QPoint(330, 200)), "Set Marker 1");
    // x 330 lies at 230 / 20 = 11.5 samples, which rounds up to 12. The flag then stands at 100 +
    // 12 * 20 = 340, not under the pointer.
    EXPECT_EQ(view.Marker1(), 12);
    // Its flag stands at x = 340.
    const QImage image = view.grab().toImage();
    const QRgb flag = qRgb(80, 80, 40) & 0xFFFFFF; // (80, 255, 255, 127) over black
    EXPECT_EQ(Pixel(image, 340, 200), flag);
    // The flag's line is three pixels wide, 339 to 341, so 338 and 342 are the first pixels still
    // black on either side.
    EXPECT_EQ(Pixel(image, 342, 200), 0u);
    EXPECT_EQ(Pixel(image, 338, 200), 0u);

    Choose(RightClick(QPoint(700, 200)), "Set Marker 2");
    EXPECT_EQ(view.Marker2(), 30);
    // Over the name column the marker is cleared instead.
    Choose(RightClick(QPoint(100, 200)), "Set Marker 1");
    EXPECT_EQ(view.Marker1(), -1);
    EXPECT_EQ(view.Marker2(), 30);
    Choose(RightClick(QPoint(500, 200)), "Clear Markers");
    EXPECT_EQ(view.Marker2(), -1);
}

TEST_F(ViewMouse, KeyboardMenuKeepsThePointOfTheLastRightClick) {
    AddSignal(doc, 1, std::vector<uint32_t>(1000, 0));
    RightClick(QPoint(330, 200))->close();
    // The event carries a different point from the earlier right click. Had the view taken it
    // over, the marker chosen below would land on (700 - 100) / 20 = 30 and not on 12.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(700, 50),
                          view.mapToGlobal(QPoint(700, 50)));
    QApplication::sendEvent(&view, &key);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view.ContextPoint(), QPoint(330, 200));
    Choose(menu, "Set Marker 1");
    EXPECT_EQ(view.Marker1(), 12);
}

TEST_F(ViewMouse, EditOpensTheSignalUnderTheRightClickOnly) {
    CSignal& first = AddSignal(doc, 1, Ramp(10));
    AddSignal(doc, 1, Ramp(10));
    std::vector<CSignal*> edited;
    view.SetSignalEditor(std::make_unique<RecordingEditor>(edited));
    Choose(RightClick(QPoint(50, 60)), "Edit..."); // the name column is not tested
    EXPECT_TRUE(edited.empty());
    Choose(RightClick(QPoint(150, 60)), "Edit...");
    EXPECT_EQ(edited, std::vector<CSignal*>{&first});
    view.SetSignalEditor(nullptr);
    Choose(RightClick(QPoint(150, 60)), "Edit...");
    // Without an editor the menu item can still be chosen but opens nothing, so the count stays at
    // one.
    EXPECT_EQ(edited.size(), 1u);
}

} // namespace

namespace {

TEST_F(ViewMouse, WhatTheFileStoresMarksTheDocumentModifiedAndTheSelectionDoesNot) {
    CSignal& bus = AddSignal(doc, 4, Ramp(100), false);
    CSignal& graph = AddSignal(doc, 12, Ramp(100));
    graph.m_analog = true;
    // Works out the point anew at each call, because expanding the bus or resizing the graph moves
    // the rows between steps.
    const auto centre = [this](const CSignal& s) {
        const CRect r = view.TraceRect(s);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const auto doubleClick = [this](QPoint p) {
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, p);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool modifies;
    };
    // The steps run in this order on the same two signals and build on each other: collapse needs
    // the expand before it, and the second AutoRange counts as no change because the first has
    // already set that range.
    const Step steps[] = {
        {"click selects", [&] { QTest::mouseClick(&view, Qt::LeftButton, {}, centre(bus)); },
         false},
        {"wheel zooms the time", [&] { Wheel(centre(bus), 120); }, false},
        {"expand", [&] { doubleClick(centre(bus)); }, true},
        {"collapse", [&] { doubleClick(centre(bus)); }, true},
        {"Ctrl+wheel height", [&] { Wheel(centre(graph), 120, Qt::ControlModifier); }, true},
        {"Shift+wheel range", [&] { Wheel(centre(graph), 120, Qt::ShiftModifier); }, true},
        {"AutoRange", [&] { doubleClick(centre(graph)); }, true},
        {"AutoRange again, same range", [&] { doubleClick(centre(graph)); }, false},
        {"Ctrl+wheel at the largest height",
         [&] {
             // Written straight to the field, so this assignment does not mark the document
             // itself. The notch that follows finds the height at its limit and has nothing to
             // change.
             graph.m_graphHeight = 1024;
             Wheel(centre(graph), 120, Qt::ControlModifier);
         },
         false},
    };
    for (const Step& step : steps) {
        // Cleared before every step, so that a flag set by one step cannot be taken for the effect
        // of the next.
        doc.SetModifiedFlag(false);
        step.act();
        EXPECT_EQ(doc.IsModified(), step.modifies) << step.what;
    }
}

} // namespace

// With Snap to Edges a marker set from the context menu goes to the nearest edge of the signal
// under the pointer within 4 pixels, on either side; farther away, or off, it takes the sample
// under the pointer.
TEST_F(ViewMouse, SnapToEdgesSetsMarkersOnANearbyEdge) {
    // High from 1000 to 1999, which gives one rising and one falling edge. An edge counts as the
    // first sample with the new value.
    std::vector<uint32_t> v(4000, 0);
    for (size_t i = 1000; i < 2000; ++i)
        v[i] = 1;
    AddSignal(doc, 1, v); // rows 55..71
    view.SetZoom(0.25);   // four samples a pixel: the edges at 1000 and 2000 lie at x 350, 600
    // Unsnapped, x 353 is sample 253 * 4 = 1012, three pixels from the edge at 350, and snaps to
    // 1000. x 346 is exactly four pixels away and still snaps. x 360 is ten away and keeps its own
    // sample, 260 * 4 = 1040.
    const struct {
        bool snap;
        int x;
        int32_t marker;
    } cases[] = {
        {false, 353, 1012}, {true, 353, 1000}, {true, 346, 1000}, {true, 360, 1040},
        {true, 597, 2000},  {true, 150, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        view.SetSnapToEdges(c.snap);
        Choose(RightClick(QPoint(c.x, 62)), "Set Marker 1");
        EXPECT_EQ(view.Marker1(), c.marker);
    }
    // Away from every trace nothing snaps.
    view.SetSnapToEdges(true);
    Choose(RightClick(QPoint(353, 200)), "Set Marker 2");
    EXPECT_EQ(view.Marker2(), 1012);

    // Over a lane of an expanded bus, the lane's own edges: bit 3 rises at 1200 (x 400) while
    // bit 0 changes every 8 samples, which the bus row snaps to.
    std::vector<uint32_t> bus(4000);
    for (size_t i = 0; i < bus.size(); ++i)
        bus[i] = uint32_t((i / 8) & 1) | (i >= 1200 && i < 1600 ? 8u : 0u);
    const CSignal& b = AddSignal(doc, 8, bus);
    view.repaint();
    const int32_t top = view.TraceRect(b).top;
    // Lanes run from the highest bit down, so in an 8-bit bus four lanes (bits 7 to 4) lie between
    // the bus row and bit 3.
    const int32_t bit3 = top + b.m_busHeight + b.m_laneGap + 4 * (b.m_laneHeight + b.m_laneGap);
    Choose(RightClick(QPoint(403, bit3 + 8)), "Set Marker 1");
    EXPECT_EQ(view.Marker1(), 1200);
    Choose(RightClick(QPoint(403, top + 10)), "Set Marker 1");
    // The pointer is over sample 303 * 4 = 1212, which is not a multiple of 8, so a remainder of 0
    // shows that the marker snapped. The nearest changes of the whole bus value are at 1208 and
    // 1216, one pixel away, and win over the edge at 1200.
    EXPECT_EQ(view.Marker1() % 8, 0);
    EXPECT_NE(view.Marker1(), 1200);
}
