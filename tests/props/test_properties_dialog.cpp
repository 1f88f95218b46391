// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalDriver.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Drives CPropertiesDialog with real mouse and key events. A test declares entries for its own
// variables, queues its steps with WhileModal and then calls DoModal, whose event loop runs them;
// WhileModal has to come first, because its timer fires only once a loop is running. Afterwards
// the Read methods copy the entered values into the variables, which the dialog leaves alone until
// then. Button looks up the dialog's buttons by their exact label.
QPushButton* Button(CPropertiesDialog& dlg, const QString& text) {
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TEST(PropertiesDialog, PlacesGridAndButtonsInPixelsAndShowsTheCaption) {
    int32_t number = 3;
    CPropertiesDialog dlg(200, 200, QStringLiteral("Some Caption"));
    dlg.AddNumber(number, QStringLiteral("N"), QStringLiteral("a number"));
    WhileModal([](CPropertiesDialog& d) {
        const int w = d.width();
        const int h = d.height();
        // The size given to the constructor is smaller than the dialog's, so the positions below
        // are worked out from the actual width and height.
        EXPECT_GT(w, 200);
        EXPECT_GT(h, 200);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Some Caption"));
        // Equal limits mean that the user cannot resize the dialog.
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_FALSE(d.windowFlags() &
                     (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
        // The grid fills everything above a strip of 40 pixels that holds the buttons.
        EXPECT_EQ(d.Grid().geometry(), QRect(0, 0, w, h - 40));
        // OK ends 5 pixels from the right edge (60 - 55); Cancel sits 60 further left, which
        // leaves a gap of 5 between them.
        EXPECT_EQ(Button(d, QStringLiteral("OK"))->geometry(), QRect(w - 60, h - 32, 55, 24));
        EXPECT_EQ(Button(d, QStringLiteral("Cancel"))->geometry(), QRect(w - 120, h - 32, 55, 24));
        const QTreeWidget* list = ListOf(d.Grid());
        EXPECT_FALSE(list->isHeaderHidden());
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Property"));
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Value"));
        EXPECT_TRUE(d.Grid().hasFocus());
    });
    // No step closes the dialog, so WhileModal rejects it and the result is that of a cancel.
    EXPECT_EQ(dlg.DoModal(), 2);
}

enum class CloseBy { OkButton, CancelButton, Escape, CloseBox };

// Pairs a way of closing with what DoModal must return: 1 for OK, 2 for each of the others.
struct CloseCase {
    CloseBy how;
    int result;
};

class CloseTest : public ::testing::TestWithParam<CloseCase> {};

// Every way of closing gets the same edits and the same final checks; only the result of DoModal
// differs.
TEST_P(CloseTest, CollectsValuesWhateverClosedTheDialog) {
    const CloseCase c = GetParam();
    int32_t number = 5;
    std::u16string text = u"abc";
    bool flag = false;
    CPropertiesDialog dlg(200, 200, QStringLiteral("Close"));
    dlg.AddNumber(number, QStringLiteral("N"), QString());
    dlg.AddText(text, QStringLiteral("T"), QString());
    dlg.AddBool(flag, QStringLiteral("B"), QString());
    WhileModal([c](CPropertiesDialog& d) {
        // Typed, then committed when the double-click elsewhere takes the focus from the editor.
        ClickValue(d.Grid(), FindEntry(d.Grid(), QStringLiteral("N")));
        Type(QStringLiteral("42"));
        // Besides ending the edit of N, the double-click switches the entry from false to its
        // other option, which is why flag reads as true below.
        DoubleClickValue(d.Grid(), FindEntry(d.Grid(), QStringLiteral("B")));
        switch (c.how) {
        case CloseBy::OkButton:
            QTest::mouseClick(Button(d, QStringLiteral("OK")), Qt::LeftButton);
            break;
        case CloseBy::CancelButton:
            QTest::mouseClick(Button(d, QStringLiteral("Cancel")), Qt::LeftButton);
            break;
        case CloseBy::Escape:
            Key(Qt::Key_Escape);
            break;
        case CloseBy::CloseBox:
            d.close();
            break;
        }
        // Checked inside the steps because WhileModal rejects a dialog that is still open, and its
        // result of 2 would pass for a real cancel.
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    // The dialog never writes the variables by itself.
    EXPECT_EQ(number, 5);
    EXPECT_FALSE(flag);
    // The values can be read even after a cancel, so a caller that wants to drop them has to look
    // at the result of DoModal.
    ASSERT_TRUE(dlg.ReadNumber(number));
    ASSERT_TRUE(dlg.ReadText(text));
    ASSERT_TRUE(dlg.ReadBool(flag));
    EXPECT_EQ(number, 42);
    EXPECT_EQ(text, u"abc");
    EXPECT_TRUE(flag);
}

INSTANTIATE_TEST_SUITE_P(AllWays, CloseTest,
                         ::testing::Values(CloseCase{CloseBy::OkButton, 1},
                                           CloseCase{CloseBy::CancelButton, 2},
                                           CloseCase{CloseBy::Escape, 2},
                                           CloseCase{CloseBy::CloseBox, 2}));

TEST(PropertiesDialog, ReadFindsNothingForUndeclaredVariablesOrBeforeTheRun) {
    int32_t declared = 1;
    int32_t other = 7;
    CPropertiesDialog dlg(100, 100, QStringLiteral("R"));
    dlg.AddNumber(declared, QStringLiteral("N"), QString());
    // Nothing has been collected before the first run, so even a declared variable is not found.
    EXPECT_FALSE(dlg.ReadNumber(declared));
    WhileModal([](CPropertiesDialog&) {});
    dlg.DoModal();
    // Entries are found by the variable they were declared with; for an unknown one the read fails
    // and leaves it at 7.
    EXPECT_FALSE(dlg.ReadNumber(other));
    EXPECT_EQ(other, 7);
}

struct TypedCase {
    const char* typed;
    int32_t read;
};

class TypedNumberTest : public ::testing::TestWithParam<TypedCase> {};

// What is typed replaces the initial 99: "12abc" reads as 12, and "abc" as 0 rather than as the
// old value.
TEST_P(TypedNumberTest, NumberTextReadsAsTheGridReadsIt) {
    int32_t number = 99;
    CPropertiesDialog dlg(200, 200, QStringLiteral("Typed"));
    dlg.AddNumber(number, QStringLiteral("N"), QString());
    const QString typed = QString::fromLatin1(GetParam().typed);
    WhileModal([typed](CPropertiesDialog& d) {
        ClickValue(d.Grid(), FindEntry(d.Grid(), QStringLiteral("N")));
        Type(typed);
        QTest::mouseClick(Button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    ASSERT_EQ(dlg.DoModal(), 1);
    ASSERT_TRUE(dlg.ReadNumber(number));
    EXPECT_EQ(number, GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedNumberTest,
                         ::testing::Values(TypedCase{"12abc", 12}, TypedCase{"abc", 0},
                                           TypedCase{" -8", -8}));

// Three top-level entries, a group with one entry inside.
class TabTest : public ::testing::Test {
protected:
    // Entries added after AddGroup go into the group, so the top level holds Text, Number, Flag
    // and Group, while Inner is one level down.
    TabTest() : m_dlg(200, 200, QStringLiteral("Tab")) {
        m_dlg.AddText(m_text, QStringLiteral("Text"), QStringLiteral("the text"));
        m_dlg.AddNumber(m_number, QStringLiteral("Number"), QStringLiteral("the number"));
        m_dlg.AddBool(m_flag, QStringLiteral("Flag"), QStringLiteral("the flag"));
        m_dlg.AddGroup(QStringLiteral("Group"));
        m_dlg.AddNumber(m_inner, QStringLiteral("Inner"), QStringLiteral("inside"));
    }

    // Looks through the visible labels inside the grid for the exact text, so it does not depend
    // on which label shows the description.
    static bool DescriptionShows(CPropertiesDialog& d, const QString& text) {
        for (const QLabel* label : d.Grid().findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text) {
                return true;
            }
        }
        return false;
    }

    std::u16string m_text = u"t";
    int32_t m_number = 1;
    bool m_flag = false;
    int32_t m_inner = 2;
    // Declared last, so the variables its entries refer to exist before it and are destroyed after
    // it.
    CPropertiesDialog m_dlg;
};

// Tab works in two steps: on a selected entry it opens the editor, and in an open editor it moves
// on to the next top-level entry. The order of keys matters, as each check starts from the state
// the previous key left.
TEST_F(TabTest, TabWalksTopLevelEntriesAndNeverReachesTheButtons) {
    WhileModal([](CPropertiesDialog& d) {
        CFEPropertyGridCtrl& grid = d.Grid();
        CPropertyGridProperty* text = grid.GetProperty(0);
        CPropertyGridProperty* number = grid.GetProperty(1);
        CPropertyGridProperty* flag = grid.GetProperty(2);
        CPropertyGridProperty* group = grid.GetProperty(3);
        // A failed ASSERT returns only from these steps; WhileModal then rejects the dialog, so
        // DoModal still comes back.
        ASSERT_EQ(grid.GetCurSel(), nullptr);

        Key(Qt::Key_Tab); // nothing selected: the first entry
        EXPECT_EQ(grid.GetCurSel(), text);
        EXPECT_TRUE(DescriptionShows(d, QStringLiteral("the text")));
        Key(Qt::Key_Tab); // the grid opens the editor of the selected entry
        EXPECT_EQ(grid.GetCurSel(), text);
        EXPECT_EQ(grid.EditingProperty(), text);
        Key(Qt::Key_Tab, Qt::ShiftModifier); // Shift is not consulted
        EXPECT_EQ(grid.GetCurSel(), number);
        EXPECT_TRUE(DescriptionShows(d, QStringLiteral("the number")));
        // Backtab does what Tab does here: Number is selected but not yet edited, so its editor
        // opens and the selection does not go back.
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(grid.EditingProperty(), number);
        Key(Qt::Key_Tab);
        EXPECT_EQ(grid.GetCurSel(), flag);
        Key(Qt::Key_Tab); // opens the list of an entry that allows no typing...
        EXPECT_EQ(grid.EditingProperty(), flag);
        Key(Qt::Key_Tab); // ...which then keeps the Tab
        EXPECT_EQ(grid.EditingProperty(), flag);
        EXPECT_EQ(grid.GetCurSel(), flag);

        // Set directly, because the open list of Flag keeps the Tab and the walk cannot get past
        // it by keys.
        grid.SetCurSel(group); // the last top-level entry wraps to the first
        Key(Qt::Key_Tab);
        EXPECT_EQ(grid.GetCurSel(), text);

        EXPECT_FALSE(qobject_cast<QPushButton*>(QApplication::focusWidget()));
    });
    m_dlg.DoModal();
}

TEST_F(TabTest, TabInsideAGroupKeepsTheSelection) {
    WhileModal([](CPropertiesDialog& d) {
        CFEPropertyGridCtrl& grid = d.Grid();
        CPropertyGridProperty* inner = FindEntry(grid, QStringLiteral("Inner"));
        ClickValue(grid, inner); // selected and being edited: the Tab reaches the dialog
        ASSERT_EQ(grid.EditingProperty(), inner);
        Key(Qt::Key_Tab);
        // Inner is not a top-level entry, so the walk has no next entry to move to from it.
        EXPECT_EQ(grid.GetCurSel(), inner);
        EXPECT_FALSE(qobject_cast<QPushButton*>(QApplication::focusWidget()));
    });
    m_dlg.DoModal();
}

TEST_F(TabTest, EntriesAfterAGroupGoIntoItAndGroupsNest) {
    int32_t deeper = 0;
    m_dlg.AddGroup(QStringLiteral("Second"));
    m_dlg.AddNumber(deeper, QStringLiteral("Deeper"), QString());
    CFEPropertyGridCtrl& grid = m_dlg.Grid();
    // Still four, since the second group went into the first instead of the top level.
    ASSERT_EQ(grid.GetPropertyCount(), 4);
    CPropertyGridProperty* group = grid.GetProperty(3);
    ASSERT_EQ(group->GetSubItemsCount(), 2);
    EXPECT_EQ(group->GetSubItem(0)->GetName(), QStringLiteral("Inner"));
    CPropertyGridProperty* second = group->GetSubItem(1);
    EXPECT_TRUE(second->IsGroup());
    // A group stands for no variable, so its data is 0.
    EXPECT_EQ(second->GetData(), 0u);
    ASSERT_EQ(second->GetSubItemsCount(), 1);
    EXPECT_EQ(second->GetSubItem(0)->GetName(), QStringLiteral("Deeper"));

    WhileModal([](CPropertiesDialog& d) {
        CPropertyGridProperty* deeper = FindEntry(d.Grid(), QStringLiteral("Deeper"));
        ClickValue(d.Grid(), deeper);
        Type(QStringLiteral("17"));
        QTest::mouseClick(Button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    ASSERT_EQ(m_dlg.DoModal(), 1);
    // The read reaches an entry two groups deep.
    EXPECT_TRUE(m_dlg.ReadNumber(deeper));
    EXPECT_EQ(deeper, 17);
}

// Both entries carry the same variable. Only First is set to 30, but the read goes through the
// entries in order and Second, still at 1, is taken last, so shared ends as 1.
TEST(PropertiesDialog, SharedVariableTakesTheLaterEntryInTheWalk) {
    int32_t shared = 1;
    CPropertiesDialog dlg(200, 200, QStringLiteral("Shared"));
    dlg.AddNumber(shared, QStringLiteral("First"), QString());
    dlg.AddNumber(shared, QStringLiteral("Second"), QString());
    WhileModal([](CPropertiesDialog& d) {
        ClickValue(d.Grid(), FindEntry(d.Grid(), QStringLiteral("First")));
        Type(QStringLiteral("30"));
        QTest::mouseClick(Button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    ASSERT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.Grid().GetProperty(0)->GetData(), dlg.Grid().GetProperty(1)->GetData());
    ASSERT_TRUE(dlg.ReadNumber(shared));
    EXPECT_EQ(shared, 1);
}

TEST(PropertiesDialog, OptionsStayUniqueAndDoubleClickMovesToTheNextWithoutNotifying) {
    std::u16string choice = u"b";
    CPropertiesDialog dlg(200, 200, QStringLiteral("List"));
    dlg.AddList(choice, QStringLiteral("Choice"), QString(),
                {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")});
    CPropertyGridProperty* entry = dlg.Grid().GetProperty(0);
    // The repeated "a" is dropped, which leaves "a" and "b".
    ASSERT_EQ(entry->GetOptionCount(), 2);
    EXPECT_FALSE(entry->IsAllowEdit());
    // Attached before the run, so it would count any notification the double-clicks cause.
    QSignalSpy changes(&dlg.Grid(), &CPropertyGridCtrl::propertyChanged);
    WhileModal([entry](CPropertiesDialog& d) {
        // Starting from "b", the last option, the first double-click wraps round to "a" and the
        // second moves on to "b" again.
        DoubleClickValue(d.Grid(), entry);
        EXPECT_EQ(entry->FormatProperty(), QStringLiteral("a"));
        DoubleClickValue(d.Grid(), entry);
        EXPECT_EQ(entry->FormatProperty(), QStringLiteral("b"));
    });
    dlg.DoModal();
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
