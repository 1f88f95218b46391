// SPDX-License-Identifier: GPL-3.0-or-later
// The signal list edited in the real window: Alt+Up and Alt+Down, a Shift-drag on a name with
// its drop line, F2's rename in the name column, and the Signal List toolbar; each one command
// that Ctrl+Z takes back.
#include "gui/ChildFrame.h"
#include "gui/MainFrame.h"
#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "tests/gui/GuiTest.h"
#include "view/KorvaneView.h"

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests drive a fresh document holding the rows all_bits, a, b and c through its focused
// view. Key presses, mouse events and a toolbar trigger go in, and the outcome is read back as the
// order of names, the undo text, the modified flag or the pixels drawn. Tests select a row by
// setting m_selected on the signal itself, outside the command list, so that selection leaves no
// undo step behind. The saved mark set at the end of SetUp is the baseline that undoing must reach
// again.
class SignalListTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        m_doc = m_frame->OnFileNew();
        // all_bits collapsed, so that every row is in the window.
        m_doc->Execute(DocCommands::Change("Collapse", *m_doc->Signals().front(),
                                           [](CSignal& s) { s.m_expanded = false; }));
        for (const char16_t* name : {u"a", u"b", u"c"})
            m_doc->Execute(DocCommands::AddField(name, 0, 1));
        // The collapse and the three additions stay on the undo list, so the mark must come after
        // them. From here the document counts as unmodified, while the next thing to undo is still
        // the last "Add".
        m_doc->MarkSaved();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        m_view = m_frame->ActiveView();
        m_view->setFocus();
    }
    // Each 16-bit character is narrowed to a char, so the result is only faithful for ASCII names
    // like the ones used here.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& s : m_doc->Signals())
            names.emplace_back(s->m_name.begin(), s->m_name.end());
        return names;
    }
    // A name that is not in the list yields the first signal instead of a failure, so a mistyped
    // name would make a test act on all_bits.
    CSignal& Named(const char16_t* name) const {
        for (const auto& s : m_doc->Signals())
            if (s->m_name == name)
                return *s;
        return *m_doc->Signals().front();
    }
    QPoint NameMiddle(const CSignal& s) const {
        const CRect r = m_view->NameRect(s);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    using Names_ = std::vector<std::string>;

    CKorvaneDoc* m_doc = nullptr;
    CKorvaneView* m_view = nullptr;
};

TEST_F(SignalListTest, AltUpAndDownMoveTheSelectedSignalsAndCtrlZMovesThemBack) {
    Named(u"c").m_selected = true;
    QTest::keyClick(m_view, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Names(), (Names_{"all_bits", "a", "c", "b"}));
    EXPECT_TRUE(m_doc->IsModified());
    QTest::keyClick(m_view, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(m_view, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(m_view, Qt::Key_Up, Qt::AltModifier); // already at the top: stays
    EXPECT_EQ(Names(), (Names_{"c", "all_bits", "a", "b"}));
    QTest::keyClick(m_view, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Names(), (Names_{"all_bits", "c", "a", "b"}));
    // Five presses went up or down the list after the first selection, but the one at the top
    // changed nothing and must not be recorded. Four undos therefore reach the saved order. Had
    // the idle press taken a step, the fourth undo would stop at all_bits, a, c, b with the
    // document still modified.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Names(), (Names_{"all_bits", "a", "b", "c"}));
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(SignalListTest, AShiftDragOnANameMovesThatSignalAndAPlainDragPans) {
    m_view->SetZoom(0.5);
    const QPoint from = NameMiddle(Named(u"c"));
    const QPoint to = NameMiddle(Named(u"a")) - QPoint(0, 4); // above a's middle: before a
    QTest::mousePress(m_view, Qt::LeftButton, Qt::ShiftModifier, from);
    // QTest::mouseMove takes no keyboard modifiers, so the event is built by hand to carry both
    // Shift and the held left button.
    QMouseEvent move(QEvent::MouseMove, to, m_view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(m_view, &move);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::ShiftModifier, to);
    EXPECT_EQ(Names(), (Names_{"all_bits", "c", "a", "b"}));
    // The whole drag counts as one command, so the single undo below is enough to put c back at
    // the end.
    EXPECT_EQ(m_doc->UndoText(), "Move");
    m_doc->Undo();
    EXPECT_EQ(Names(), (Names_{"all_bits", "a", "b", "c"}));

    // Without Shift the same drag scrolls the rows and moves nothing.
    const uint64_t revision = m_doc->Revision();
    QTest::mousePress(m_view, Qt::LeftButton, {}, from);
    QMouseEvent pan(QEvent::MouseMove, to, m_view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                    {});
    QApplication::sendEvent(m_view, &pan);
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, to);
    EXPECT_EQ(Names(), (Names_{"all_bits", "a", "b", "c"}));
    EXPECT_EQ(m_doc->Revision(), revision + 1); // the click's selection, nothing else
}

TEST_F(SignalListTest, TheDropLineIsDrawnWhereTheSignalWillGo) {
    const QPoint from = NameMiddle(Named(u"c"));
    const CRect target = m_view->NameRect(Named(u"b"));
    // One pixel below b's top edge is in the upper half of its row, which means a drop before b.
    const QPoint to((target.left + target.right) / 2, target.top + 1);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::ShiftModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, m_view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(m_view, &move);
    // The picture is taken while the button is still down, because the line belongs to the drag.
    // RGB32 pixels read back as opaque, so they compare directly with qRgb.
    const QImage shot = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.rect().contains(50, target.top - 1));
    EXPECT_EQ(shot.pixel(50, target.top - 1), qRgb(255, 255, 255));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::ShiftModifier, to);
    EXPECT_EQ(Names(), (Names_{"all_bits", "a", "c", "b"}));
    const QImage after = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The target rectangle was copied before the drop, so this looks at the same spot as before
    // and finds the line gone.
    EXPECT_NE(after.pixel(50, target.top - 1), qRgb(255, 255, 255));
}

TEST_F(SignalListTest, F2RenamesInPlaceEnterAppliesEscapeCancels) {
    Named(u"b").m_selected = true;
    QTest::keyClick(m_view, Qt::Key_F2);
    QLineEdit* edit = m_view->NameEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "b");
    EXPECT_EQ(edit->geometry().top(), m_view->NameRect(Named(u"b")).top);
    // The old text is not cleared first. That the name becomes "strobe" and not "bstrobe" shows
    // that typing replaces the whole name.
    QTest::keyClicks(edit, "strobe");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Names(), (Names_{"all_bits", "a", "strobe", "c"}));
    EXPECT_EQ(m_doc->UndoText(), "Rename");
    // Lets the event loop run once, so that an editor closed by Return is gone before it is looked
    // for.
    QTest::qWait(0);
    EXPECT_EQ(m_view->NameEditor(), nullptr);

    // The renamed signal is still selected, so F2 opens an editor on it again.
    QTest::keyClick(m_view, Qt::Key_F2);
    edit = m_view->NameEditor();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "other");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(Names(), (Names_{"all_bits", "a", "strobe", "c"}));
    // One undo takes back the earlier rename, which shows that the cancelled edit added no
    // command.
    m_doc->Undo();
    EXPECT_EQ(Names(), (Names_{"all_bits", "a", "b", "c"}));
}

TEST_F(SignalListTest, AReorderedAndRenamedListIsSavedInItsNewOrderAndNames) {
    QTemporaryDir dir;
    Named(u"c").m_selected = true;
    QTest::keyClick(m_view, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(m_view, Qt::Key_F2);
    ASSERT_NE(m_view->NameEditor(), nullptr);
    QTest::keyClicks(m_view->NameEditor(), "strobe");
    QTest::keyClick(m_view->NameEditor(), Qt::Key_Return);
    const std::string path = (dir.path() + "/list.KRVN").toStdString();
    std::string error;
    ASSERT_TRUE(m_doc->OnSaveDocument(path, error)) << error;
    // A second document reads the file, so the names compared below come from disk and not from
    // the edited list in memory.
    CKorvaneDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path, error)) << error;
    std::vector<std::string> names;
    for (const auto& s : reopened.Signals())
        names.emplace_back(s->m_name.begin(), s->m_name.end());
    EXPECT_EQ(names, (Names_{"all_bits", "a", "strobe", "b"}));
}

TEST_F(SignalListTest, EditSelectedOpensSignalPropertiesForTheSelection) {
    Named(u"a").m_selected = true;
    Named(u"b").m_selected = true;
    QString title;
    // This has to be set up before the key press, which does not return until the modal dialog has
    // closed. The title is copied out because it is compared after that.
    WhenModal([&title](QWidget* dialog) {
        title = dialog->windowTitle();
        static_cast<QDialog*>(dialog)->reject();
    });
    QTest::keyClick(m_view, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(title, "Signal Properties");
    EXPECT_EQ(m_doc->UndoText(), "Add"); // cancelled: no command of its own
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(SignalListTest, TheToolbarHoldsTheCommandsWithTheirKeys) {
    QToolBar* bar = nullptr;
    for (QToolBar* t : m_frame->findChildren<QToolBar*>())
        if (t->windowTitle() == "Signal List")
            bar = t;
    ASSERT_NE(bar, nullptr);
    QStringList items;
    // QKeySequence::toString gives the portable form by default, so the expected key names do not
    // depend on the platform. A separator or an extra action would also show up as an item and
    // fail the comparison.
    for (QAction* a : bar->actions())
        items << a->text() + " " + a->shortcut().toString();
    EXPECT_EQ(items, (QStringList{"Move Up Alt+Up", "Move Down Alt+Down", "Rename F2",
                                  "Edit Selected... Ctrl+E"}));
    Named(u"a").m_selected = true;
    // Index 1 is "Move Down" by the list just checked, and it carries a past b.
    bar->actions()[1]->trigger();
    EXPECT_EQ(Names(), (Names_{"all_bits", "b", "a", "c"}));
}

} // namespace
