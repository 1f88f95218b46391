// SPDX-License-Identifier: GPL-3.0-or-later
// The view's keys through the real main window and its frame: each command sits on the
// Navigate toolbar with a name and a key no other command of the window uses, and its key
// moves the view as the wheel and a drag would, within the same limits. The plain keys act
// only while the view has the focus. The frame's scroll bars sit beside and below the view,
// follow it and move it.
#include "app/KorvaneAppCore.h"
#include "gui/FindBar.h"
#include "gui/MainFrame.h"
#include "gui/NavigateBar.h"
#include "gui/ViewScroller.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "view/KorvaneView.h"
#include "view/Navigation.h"
#include "view/ViewGeometry.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

namespace {

// Keys are pressed in a real window over a document large enough to scroll both ways, and the
// view's zoom, first sample, vertical offset and markers are compared with what the wheel, a drag
// or the scroll bars would give. Sideways positions count in samples, while the vertical offset is
// in pixels, 0 at the top and negative further down. A command's key works only while its action
// is enabled, so the frame's menu state is refreshed after a document is opened. The names listed
// here are matched exactly against the Navigate toolbar's action texts.
const char* const kKeyCommands[] = {"Zoom In",
                                    "Zoom Out",
                                    "Scroll Left",
                                    "Scroll Right",
                                    "Page Left",
                                    "Page Right",
                                    "Scroll Up",
                                    "Scroll Down",
                                    "Page Up",
                                    "Page Down",
                                    "Start of Capture",
                                    "End of Capture",
                                    "Set Marker 2 at Marker 1",
                                    "Swap Markers"};

class ViewKeysTest : public FrameTest {
protected:
    // A document of 2000 samples in 60 one-bit rows, more than the window's height holds.
    CKorvaneView& OpenDocument() {
        CKorvaneDoc* doc = m_frame->OnFileNew();
        // Drops the signals a new document starts with, so the 60 rows added below are the only
        // ones.
        doc->RemoveAllSignals();
        std::vector<uint32_t> values(2000);
        // The bit changes every 7 samples: 0 to 6 are low, 7 to 13 are high, 14 is low again.
        for (uint32_t i = 0; i < values.size(); ++i)
            values[i] = (i / 7) & 1;
        for (int r = 0; r < 60; ++r) {
            CSignal* s = &doc->AppendSignal();
            s->m_name = u"bit";
            s->SetField(0, 1);
            s->SetValues(values.data(), int32_t(values.size()));
        }
        // The rows were added directly and not through a command, so the views are told of the
        // change here.
        doc->UpdateAllViews();
        // A fixed size keeps the assumptions of the tests true, such as a page of more than 100
        // samples and rows that overflow the height.
        m_frame->resize(1200, 800);
        m_frame->activateWindow();
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        // Without a document the commands are disabled, and Qt does not fire the shortcut of a
        // disabled action, so their state has to be brought up to date before any key is pressed.
        m_frame->OnUpdateFrameMenu();
        CKorvaneView* view = m_frame->ActiveView();
        view->setFocus();
        QCoreApplication::processEvents();
        return *view;
    }

    // With no widget given, QTest picks the receiver itself and tries shortcuts before delivering
    // the key, so toolbar keys work here too. The window must be active for that.
    static void Press(int key, Qt::KeyboardModifiers modifiers = {}) {
        // To whatever has the focus, as the keyboard would.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), modifiers);
    }
};

TEST_F(ViewKeysTest, EveryCommandIsOnTheNavigateToolbarWithANameAndAKeyOfItsOwn) {
    auto* toolBar = m_frame->findChild<QToolBar*>("Navigate");
    ASSERT_NE(toolBar, nullptr);
    for (const char* text : kKeyCommands) {
        QAction* found = nullptr;
        for (QAction* a : toolBar->actions())
            if (a->text() == QLatin1String(text))
                found = a;
        ASSERT_NE(found, nullptr) << text;
        EXPECT_FALSE(found->shortcut().isEmpty()) << text;
        EXPECT_FALSE(found->isEnabled()) << "without a document: " << text;
        EXPECT_FALSE(found->icon().isNull()) << text;
        QWidget* button = toolBar->widgetForAction(found);
        ASSERT_NE(button, nullptr) << text;
        // The accessible name is what a screen reader announces for the button.
        EXPECT_EQ(button->accessibleName(), QLatin1String(text));
    }
    // No key is taken twice anywhere in the window, Run and Trig Now's among them.
    std::map<QString, QString> owner;
    // The search covers the actions of the whole window, not just those of the toolbar.
    for (QAction* a : m_frame->findChildren<QAction*>()) {
        for (const QKeySequence& key : a->shortcuts()) {
            const QString k = key.toString();
            // emplace keeps the first holder of a key. A second action with the same key passes
            // only if its text is the same, which allows one command to appear as more than one
            // action.
            auto [it, fresh] = owner.emplace(k, a->text());
            EXPECT_TRUE(fresh || it->second == a->text())
                << k.toStdString() << ": " << it->second.toStdString() << " and "
                << a->text().toStdString();
        }
    }
    // A key nobody holds would be inserted here with an empty text, so a missing shortcut fails
    // the comparison.
    EXPECT_EQ(owner[QStringLiteral("F5")], QStringLiteral("&Run"));
    EXPECT_EQ(owner[QStringLiteral("F7")], QStringLiteral("Trig &Now"));
}

TEST_F(ViewKeysTest, ZoomKeysZoomAsTheWheelDoesAboutTheMiddleOrMarker1) {
    CKorvaneView& view = OpenDocument();
    // The traces begin at x = 100, right of the names, so this is the middle of the trace area and
    // not of the widget. A width of 1100 gives 600.
    const int middle = (100 + view.width()) / 2;
    const QPoint at(middle, 200);
    for (const bool in : {true, false}) {
        view.SetZoom(4.0);
        view.ScrollToSample(300);
        Press(in ? Qt::Key_Equal : Qt::Key_Minus, Qt::ControlModifier);
        const double zoom = view.Zoom();
        const int32_t first = view.FirstSample();
        EXPECT_NE(zoom, 4.0) << in;

        // Key and wheel start from the same zoom and first sample, so their results can be
        // compared exactly, without a tolerance.
        view.SetZoom(4.0);
        view.ScrollToSample(300);
        // An angle delta of 120 is one notch of a common mouse wheel.
        QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, in ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        EXPECT_EQ(view.Zoom(), zoom) << in;
        EXPECT_EQ(view.FirstSample(), first) << in;
    }
    // Marker 1 in sight stays under its pixel.
    view.SetZoom(4.0);
    view.ScrollToSample(300);
    view.SetMarker1(400);
    const int64_t before = SampleToX(400, view.FirstSample(), view.Layout().step, 100);
    Press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(view.Zoom(), 6.0);
    // The view starts on a whole sample, so the marker can shift by up to one sample, 6 pixels at
    // the new zoom. At 4 pixels a sample it lies 400 pixels right of sample 300. At 6 the first
    // sample would have to be 333.3, and 333 puts the marker at 402.
    EXPECT_NEAR(double(SampleToX(400, view.FirstSample(), view.Layout().step, 100)), double(before),
                6.0);
}

TEST_F(ViewKeysTest, ScrollKeysMoveAlongTheSamplesAndStopAtTheCapturesEnds) {
    CKorvaneView& view = OpenDocument();
    view.SetZoom(4.0);
    view.ScrollToSample(500);
    const int32_t page = view.PageSamples();
    // Makes sure that a tenth of a page is at least 10 samples, so a step cannot round down to
    // nothing.
    ASSERT_GT(page, 100);
    Press(Qt::Key_Right);
    // A plain arrow moves a tenth of a page and Ctrl with it a whole page. With a page of 250
    // samples, 500 becomes 525 or 750.
    EXPECT_EQ(view.FirstSample(), 500 + page / 10);
    Press(Qt::Key_Left);
    EXPECT_EQ(view.FirstSample(), 500);
    Press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view.FirstSample(), 500 + page);
    Press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(view.FirstSample(), 500);

    Press(Qt::Key_End);
    // Samples count from 0, so 1999 is the last of 2000.
    EXPECT_EQ(view.Layout().lastSample, 1999) << "the last sample in sight";
    EXPECT_EQ(view.FirstSample(), view.LastFirstSample());
    Press(Qt::Key_Right);
    EXPECT_EQ(view.FirstSample(), view.LastFirstSample()) << "no further than the end";
    Press(Qt::Key_Home);
    EXPECT_EQ(view.FirstSample(), 0);
    Press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(view.FirstSample(), 0);
}

TEST_F(ViewKeysTest, RowKeysMoveByRowsAndPagesWithinTheDragsLimits) {
    CKorvaneView& view = OpenDocument();
    const std::vector<RowLayout> rows = view.Layout().rows;
    ASSERT_GT(view.RowsHeight() + view.HeaderHeight(), view.height()) << "rows overflow";
    // Measured from top to top, so any gap between rows is included in the step.
    const int32_t pitch = rows[1].top - rows[0].top;
    Press(Qt::Key_Down);
    EXPECT_EQ(view.ScrollY(), -pitch);
    EXPECT_EQ(view.Layout().rows[1].top, view.HeaderHeight()) << "the next row at the top";
    Press(Qt::Key_Down);
    EXPECT_EQ(view.ScrollY(), -2 * pitch);
    Press(Qt::Key_Up);
    EXPECT_EQ(view.ScrollY(), -pitch);
    Press(Qt::Key_Up);
    // The first of these two presses reaches the top and the second must be stopped there.
    Press(Qt::Key_Up);
    EXPECT_EQ(view.ScrollY(), 0);

    Press(Qt::Key_PageDown);
    // A page is the height left for rows below the header, which does not scroll.
    EXPECT_EQ(view.ScrollY(), -(view.height() - view.HeaderHeight()));
    // As far as a drag goes, and no further: the last row's bottom at the client's bottom.
    const int32_t deepest =
        DragScrollY(0, -1000000, view.RowsHeight(), view.HeaderHeight(), view.height());
    // More pages than the rows fill, so the last presses run into the limit. That limit comes from
    // the drag's own function with a huge upward distance, which ties the keys to the same bound.
    for (int i = 0; i < 10; ++i)
        Press(Qt::Key_PageDown);
    EXPECT_EQ(view.ScrollY(), deepest);
    Press(Qt::Key_Down);
    EXPECT_EQ(view.ScrollY(), deepest);
    for (int i = 0; i < 10; ++i)
        Press(Qt::Key_PageUp);
    EXPECT_EQ(view.ScrollY(), 0);
}

TEST_F(ViewKeysTest, MarkerKeysSetMarker2AtMarker1AndSwapThem) {
    CKorvaneView& view = OpenDocument();
    view.SetMarker1(30);
    // The marker was set without the frame's help, so the commands' state is refreshed before the
    // key is tried.
    m_frame->OnUpdateFrameMenu();
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(view.Marker2(), 30);
    view.SetMarker1(10);
    Press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.Marker1(), 30);
    EXPECT_EQ(view.Marker2(), 10);
}

TEST_F(ViewKeysTest, TabReachesTheViewWhichFramesTheHeadersCornerAndOpensItsMenu) {
    CKorvaneView& view = OpenDocument();
    view.clearFocus();
    // The picture without focus is the baseline for the pixel comparison further down.
    const QImage unfocused = view.grab().toImage();
    m_frame->setFocus();
    // The bound of 40 turns a broken tab order into a failed assertion instead of an endless loop.
    for (int i = 0; i < 40 && QApplication::focusWidget() != &view; ++i)
        Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &view) << "Tab never reached the view";

    // Only the corner left of the header's bars changes, and it shows the focus.
    const QImage focused = view.grab().toImage();
    // Both pictures are read with the same coordinates below, so their sizes must agree.
    ASSERT_EQ(focused.size(), unfocused.size());
    const QRect corner(0, 0, 100, view.HeaderHeight());
    const QRgb highlight = view.palette().color(QPalette::Highlight).rgb();
    int framed = 0, elsewhere = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) == unfocused.pixel(x, y))
                continue;
            if (corner.contains(x, y))
                framed += focused.pixel(x, y) == highlight;
            else
                ++elsewhere;
        }
    }
    // The corner is 100 pixels wide, so a single line along one edge cannot reach 160. At least
    // two sides have to be drawn.
    EXPECT_GT(framed, 2 * 80) << "a frame round the corner";
    EXPECT_EQ(elsewhere, 0);

    Press(Qt::Key_F10, Qt::ShiftModifier);
    // The menu is still open when the key press returns, so it can be inspected here and must be
    // closed by hand.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().constFirst()->text(), "Set Marker 1");
    menu->close();
}

TEST_F(ViewKeysTest, ScrollBarsShowWhatOverflowsFollowTheViewAndMoveIt) {
    CKorvaneView& view = OpenDocument();
    auto* scroller = qobject_cast<CViewScroller*>(view.parentWidget());
    ASSERT_NE(scroller, nullptr);
    QScrollBar* across = scroller->Horizontal();
    QScrollBar* down = scroller->Vertical();
    view.SetZoom(4.0);
    // Lets pending events run, so the bars have settled at the new zoom before they are inspected.
    QCoreApplication::processEvents();
    ASSERT_TRUE(across->isVisible()) << "2000 samples at 4 pixels are wider than the view";
    ASSERT_TRUE(down->isVisible()) << "60 rows are taller than the view";
    // Outside the view: the Parts' pixels keep their place in it.
    EXPECT_FALSE(across->geometry().intersects(view.geometry()));
    EXPECT_FALSE(down->geometry().intersects(view.geometry()));
    EXPECT_EQ(view.geometry().topLeft(), QPoint(0, 0));
    // The bar across counts in samples: its value is the first sample shown, and its maximum is
    // the furthest one the view may start at.
    EXPECT_EQ(across->maximum(), view.LastFirstSample());
    EXPECT_EQ(across->pageStep(), view.PageSamples());

    // They follow keys, a drag and the navigation.
    Press(Qt::Key_Right, Qt::ControlModifier);
    Press(Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(across->value(), view.FirstSample());
    // The bar down counts up from 0 while the view's offset goes negative, hence the changed sign.
    EXPECT_EQ(down->value(), -view.ScrollY());
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(600, 300));
    // The drag goes 100 pixels left and 50 up, so both bars have to follow it at once.
    QTest::mouseMove(&view, QPoint(500, 250));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(500, 250));
    QCoreApplication::processEvents();
    EXPECT_EQ(across->value(), view.FirstSample());
    EXPECT_EQ(down->value(), -view.ScrollY());
    view.CentreSample(1500);
    QCoreApplication::processEvents();
    EXPECT_EQ(across->value(), view.FirstSample());

    // And move the view as a drag would, within its limits.
    across->setValue(321);
    EXPECT_EQ(view.FirstSample(), 321);
    down->setValue(down->maximum());
    EXPECT_EQ(view.ScrollY(),
              DragScrollY(0, -1000000, view.RowsHeight(), view.HeaderHeight(), view.height()));
    down->setValue(0);
    EXPECT_EQ(view.ScrollY(), 0);

    // A capture that fits needs no bar across.
    view.ZoomToFit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(across->isVisible());
}

// Until the mouse has given the menu a point of its own.
TEST_F(ViewKeysTest, TheKeyboardsMenuActsOnTheSelectedSignalAtMarker1) {
    CKorvaneView& view = OpenDocument();
    view.SetZoom(4.0);
    view.ScrollToSample(400);
    // All 60 rows share one name, so the row is picked by position. The first star reaches the
    // list's element, the second the signal it owns.
    const CSignal& third = **std::next(view.GetDocument().Signals().begin(), 2);
    const_cast<CSignal&>(third).m_selected = true;
    // Sample 450 is 50 samples right of the first one shown, 200 pixels at this zoom, so the
    // marker is in sight.
    view.SetMarker1(450);
    Press(Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QPoint at = view.ContextPoint();
    EXPECT_TRUE(view.TraceRect(third).PtInRect(at.x(), at.y()));
    QAction* setMarker2 = nullptr;
    QAction* edit = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == "Set Marker 2")
            setMarker2 = a;
        if (a->text() == "Edit...")
            edit = a;
    }
    ASSERT_NE(setMarker2, nullptr);
    ASSERT_NE(edit, nullptr);
    // The actions were looked up before closing the menu and are triggered afterwards, so they
    // have to work from the point the view remembered.
    menu->close();
    setMarker2->trigger();
    // Marker 2 landing on 450 shows that the remembered point stands at marker 1 and not merely
    // somewhere in the row.
    EXPECT_EQ(view.Marker2(), 450);

    // "Edit..." opens the selected signal's properties.
    QString title;
    WhenModal([&title](QWidget* dialog) {
        title = dialog->windowTitle();
        static_cast<QDialog*>(dialog)->reject();
    });
    edit->trigger();
    EXPECT_FALSE(title.isEmpty()) << "no dialog opened";
}

TEST_F(ViewKeysTest, RunAndTrigNowHaveKeys) {
    OpenDocument();
    // The run state starts out checked, so the first F5 must clear it and the second set it again.
    ASSERT_TRUE(m_core.IsRunChecked());
    Press(Qt::Key_F5);
    EXPECT_FALSE(m_core.IsRunChecked());
    Press(Qt::Key_F5);
    EXPECT_TRUE(m_core.IsRunChecked());
    EXPECT_FALSE(m_core.m_link.IsTrigNowRequested());
    Press(Qt::Key_F7);
    // Only the request flag on the link is checked, with no answer from a device.
    EXPECT_TRUE(m_core.m_link.IsTrigNowRequested());
}

TEST_F(ViewKeysTest, PlainKeysStayWithATextFieldThatHasTheFocus) {
    CKorvaneView& view = OpenDocument();
    view.SetZoom(4.0);
    view.ScrollToSample(500);
    Press(Qt::Key_F, Qt::ControlModifier); // the find strip takes the focus
    QLineEdit* edit = m_frame->findChild<CFindBar*>()->Edit();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // The text gives the cursor keys something to move through.
    QTest::keyClicks(edit, "12");
    // Each of these keys would scroll the view if it had the focus. End, for one, would move the
    // first sample away from 500.
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Down})
        Press(key);
    EXPECT_EQ(view.FirstSample(), 500);
    EXPECT_EQ(view.ScrollY(), 0);
}

} // namespace
