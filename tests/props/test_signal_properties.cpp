// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalDriver.h"

#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"
#include "props/SignalPropertiesEditor.h"

#include <QPushButton>

#include <vector>

namespace {

// Compares the whole text and returns null when no button has it, so callers that click the result
// depend on the exact label.
QPushButton* Button(CPropertiesDialog& dlg, const QString& text) {
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// The click opens the entry's editor and gives it the focus that Type writes to. The text stays in
// that editor until a later click or key closes it, so the last value set is still uncommitted
// when this returns.
void SetValue(CPropertiesDialog& d, const QString& entry, const QString& typed) {
    ClickValue(d.Grid(), FindEntry(d.Grid(), entry));
    Type(typed);
}

// Returns a copy, so a result taken before an edit can be compared with the signal afterwards.
std::vector<uint32_t> ValuesOf(const CSignal& s) {
    std::vector<uint32_t> v(static_cast<size_t>(s.Count()));
    s.Values().Read(0, s.Count(), v.data());
    return v;
}

// A document whose first signal has taken a capture of known words.
class SignalPropertiesTest : public ::testing::Test {
protected:
    // The view only points at m_words, which is already filled because members are initialised
    // before this body runs. Three 32-bit samples make 12 bytes.
    SignalPropertiesTest() {
        CaptureView view;
        view.data = reinterpret_cast<const uint8_t*>(m_words.data());
        view.bytes = m_words.size() * sizeof(uint32_t);
        view.samples = int32_t(m_words.size());
        view.bitsPerSample = 32;
        view.triggerIndex = 1;
        m_doc.TakeCapture(view);
    }

    // Declared before m_doc, so the words are destroyed after the document that was given a view
    // of them.
    std::vector<uint32_t> m_words = {0x12345678, 0xABCDEF01, 0x00000FF0};
    CKorvaneDoc m_doc;
    CSignalPropertiesEditor m_editor;
};

// One expected row of the grid. The texts are compared character for character, so a change of
// wording in the dialog needs the same change here.
struct Shown {
    const char* name;
    const char* description;
    const char* value;
};

TEST_F(SignalPropertiesTest, NewSignalOpensWithItsEntriesAndInitialValues) {
    const Shown topLevel[] = {
        {"Name", "Name of the signal", "Signalx"},
        {"Num Bits", "Number of bits fom source", "1"},
        {"First Bit", "The first bit from source.", "0"},
        {"Freeze", "The bits are freezed and not updated when trigged.", "False"},
        {"Radix", "Select radix for presentation", "Hex"},
        {"Color", "Select signal color theme", "1"},
        {"Analog", "Show the signal in an analog style", "False"},
    };
    const Shown inGroup[] = {
        {"Min", "Min value", "0"},
        {"Max", "Max value", "1024"},
        {"Hight", "Graph ", "50"},
    };
    // WhileModal only queues the steps; they run once OnSignalsAdd below has opened the dialog. It
    // therefore has to come before the call that blocks.
    WhileModal([&](CPropertiesDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Signal Properties"));
        CFEPropertyGridCtrl& grid = d.Grid();
        // Seven entries and the Analog group. ASSERT leaves only this lambda, after which
        // WhileModal still cancels the dialog.
        ASSERT_EQ(grid.GetPropertyCount(), 8);
        for (int i = 0; i < 7; ++i) {
            const CPropertyGridProperty* p = grid.GetProperty(i);
            EXPECT_EQ(p->GetName(), QString::fromUtf8(topLevel[i].name));
            EXPECT_EQ(p->GetDescription(), QString::fromUtf8(topLevel[i].description));
            EXPECT_EQ(p->FormatProperty(), QString::fromUtf8(topLevel[i].value));
            EXPECT_NE(p->GetData(), 0u);
        }
        const CPropertyGridProperty* group = grid.GetProperty(7);
        EXPECT_TRUE(group->IsGroup());
        EXPECT_EQ(group->GetName(), QStringLiteral("Analog"));
        ASSERT_EQ(group->GetSubItemsCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const CPropertyGridProperty* p = group->GetSubItem(i);
            EXPECT_EQ(p->GetName(), QString::fromUtf8(inGroup[i].name));
            EXPECT_EQ(p->GetDescription(), QString::fromUtf8(inGroup[i].description));
            EXPECT_EQ(p->FormatProperty(), QString::fromUtf8(inGroup[i].value));
        }
        const CPropertyGridProperty* radix = grid.GetProperty(4);
        ASSERT_EQ(radix->GetOptionCount(), 4);
        EXPECT_EQ(radix->GetOption(0), QStringLiteral("Unsigned"));
        EXPECT_EQ(radix->GetOption(3), QStringLiteral("Binary"));
        // The radix can only be picked from its list, not typed.
        EXPECT_FALSE(radix->IsAllowEdit());
        const CPropertyGridProperty* color = grid.GetProperty(5);
        ASSERT_EQ(color->GetOptionCount(), 3);
        EXPECT_EQ(color->GetOption(2), QStringLiteral("2"));
        // Theme 1's swatch: green outline on dark green inside a black band.
        const QImage image = grid.grab().toImage();
        const QRect cell = grid.GetValueRect(color);
        EXPECT_EQ(QColor(image.pixel(cell.left() + 2, cell.center().y())), QColor(Qt::black));
        EXPECT_EQ(QColor(image.pixel(cell.center())), QColor(0, 90, 0));
        // The + 1 rounds the middle row up where center() rounds down: rows 0 to 19 give 10 here
        // and 9 there.
        EXPECT_EQ(QColor(image.pixel(cell.left() + 5, (cell.top() + cell.bottom() + 1) / 2)),
                  QColor(0, 255, 0));
    });
    const size_t before = m_doc.Signals().size();
    m_doc.OnSignalsAdd(m_editor);
    // The steps left the dialog open, so WhileModal rejected it, and a cancelled add must leave no
    // signal behind.
    EXPECT_EQ(m_doc.Signals().size(), before);
}

TEST_F(SignalPropertiesTest, AcceptingEightBitsFromBitFourShowsThemAtOnce) {
    WhileModal([](CPropertiesDialog& d) {
        SetValue(d, QStringLiteral("Num Bits"), QStringLiteral("8"));
        SetValue(d, QStringLiteral("First Bit"), QStringLiteral("4"));
        SetValue(d, QStringLiteral("Name"), QStringLiteral("mid byte"));
        // The name is still in its editor at this point, so OK has to commit it as well.
        QTest::mouseClick(Button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    m_doc.OnSignalsAdd(m_editor);
    ASSERT_EQ(m_doc.Signals().size(), 2u);
    const CSignal& added = *m_doc.Signals().back();
    EXPECT_EQ(added.m_name, u"mid byte");
    EXPECT_EQ(added.NumBits(), 8);
    EXPECT_EQ(added.FirstBit(), 4);
    EXPECT_EQ(added.Mask(), 0xFFu);
    // Bits 4 to 11 of each captured word: 0x12345678 >> 4 ends in 0x67, 0xABCDEF01 >> 4 in 0xF0
    // and 0xFF0 >> 4 is 0xFF. They come from the capture already taken, with no new one needed.
    EXPECT_EQ(ValuesOf(added), (std::vector<uint32_t>{0x67, 0xF0, 0xFF}));
}

TEST_F(SignalPropertiesTest, CtrlReturnAcceptsWithTheValueStillInItsEditor) {
    CSignal& s = *m_doc.Signals().front();
    WhileModal([](CPropertiesDialog& d) {
        QPushButton* ok = Button(d, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->accessibleDescription().contains(QStringLiteral("Ctrl+Return")));
        DoubleClickValue(d.Grid(), FindEntry(d.Grid(), QStringLiteral("Radix"))); // to Binary
        SetValue(d, QStringLiteral("Num Bits"), QStringLiteral("8"));
        SetValue(d, QStringLiteral("Name"), QStringLiteral("byte"));
        // Without an open editor the shortcut would have nothing to commit and the test would
        // prove nothing.
        ASSERT_NE(d.Grid().EditingProperty(), nullptr) << "the name's editor is open";
        // The key goes to the focused editor, not to the dialog, so the shortcut has to work from
        // there.
        Key(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_TRUE(s.EditProperties(m_editor));
    EXPECT_EQ(s.m_name, u"byte");
    EXPECT_EQ(s.NumBits(), 8);
    EXPECT_EQ(s.m_radix, RadixBinary);

    // Return alone stays the grid's: the dialog goes on.
    WhileModal([](CPropertiesDialog& d) {
        SetValue(d, QStringLiteral("Name"), QStringLiteral("other"));
        Key(Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        // The keypad's Enter is a key code of its own and arrives with the keypad modifier, so it
        // is tried apart from Return.
        Key(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_TRUE(s.EditProperties(m_editor));
    EXPECT_EQ(s.m_name, u"other");
}

// The new signal starts with one bit from bit 0, so its mask must become 1 even when no entry was
// edited.
TEST_F(SignalPropertiesTest, OkWithoutChangesStillRecomputesTheMask) {
    WhileModal([](CPropertiesDialog& d) {
        QTest::mouseClick(Button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    m_doc.OnSignalsAdd(m_editor);
    ASSERT_EQ(m_doc.Signals().size(), 2u);
    const CSignal& added = *m_doc.Signals().back();
    EXPECT_EQ(added.Mask(), 0x1u);
    // Bit 0 of 0x12345678, 0xABCDEF01 and 0xFF0.
    EXPECT_EQ(ValuesOf(added), (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(added.m_radix, RadixHex);
    EXPECT_EQ(added.m_colorTheme, 1);
}

TEST_F(SignalPropertiesTest, EditedEntriesAreWrittenBack) {
    CSignal& s = *m_doc.Signals().front();
    WhileModal([](CPropertiesDialog& d) {
        CFEPropertyGridCtrl& grid = d.Grid();
        // One double-click turns False into True. FindEntry passes over groups, so "Analog"
        // reaches the entry and not the group of the same name.
        for (const char* name : {"Freeze", "Analog"}) {
            DoubleClickValue(grid, FindEntry(grid, QString::fromLatin1(name)));
        }
        // Hex -> Binary -> Unsigned; theme 2 -> 0.
        for (int i = 0; i < 2; ++i) {
            DoubleClickValue(grid, FindEntry(grid, QStringLiteral("Radix")));
        }
        DoubleClickValue(grid, FindEntry(grid, QStringLiteral("Color")));
        SetValue(d, QStringLiteral("Min"), QStringLiteral("-20"));
        SetValue(d, QStringLiteral("Max"), QStringLiteral("300"));
        SetValue(d, QStringLiteral("Hight"), QStringLiteral("80"));
        // Text that is no number ends up as 0.
        SetValue(d, QStringLiteral("First Bit"), QStringLiteral("x"));
        // Zero bits is accepted and gives an empty mask.
        SetValue(d, QStringLiteral("Num Bits"), QStringLiteral("0"));
        QTest::mouseClick(Button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    ASSERT_TRUE(s.EditProperties(m_editor));
    EXPECT_TRUE(s.m_freeze);
    EXPECT_TRUE(s.m_analog);
    EXPECT_EQ(s.m_radix, RadixUnsigned);
    EXPECT_EQ(s.m_colorTheme, 0);
    EXPECT_EQ(s.m_min, -20);
    EXPECT_EQ(s.m_max, 300);
    EXPECT_EQ(s.m_graphHeight, 80);
    EXPECT_EQ(s.FirstBit(), 0);
    EXPECT_EQ(s.NumBits(), 0);
    EXPECT_EQ(s.Mask(), 0u);
}

// A radix and a color theme for which the dialog's lists have no option.
struct OutsideCase {
    int32_t radix;
    int32_t theme;
};

class OutsideListsTest : public SignalPropertiesTest,
                         public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(OutsideListsTest, RadixAndThemeOutsideTheListsAreKeptWhenLeftAlone) {
    CSignal& s = *m_doc.Signals().front();
    s.m_radix = GetParam().radix;
    s.m_colorTheme = GetParam().theme;
    WhileModal([](CPropertiesDialog& d) {
        CFEPropertyGridCtrl& grid = d.Grid();
        CPropertyGridProperty* radix = FindEntry(grid, QStringLiteral("Radix"));
        // A radix without an option shows as empty text, not as some other choice.
        EXPECT_TRUE(radix->FormatProperty().isEmpty());
        // Opening and leaving the lists without a choice changes nothing.
        grid.SetCurSel(radix);
        // Tab opens the selected entry's editor; the check after it makes sure the list really was
        // open before it is left.
        Key(Qt::Key_Tab);
        ASSERT_EQ(grid.EditingProperty(), radix);
        grid.SetCurSel(FindEntry(grid, QStringLiteral("Color")));
        Key(Qt::Key_Tab);
        // Moves to another entry, which leaves the color list before OK is pressed.
        ClickValue(grid, FindEntry(grid, QStringLiteral("Max")));
        QTest::mouseClick(Button(d, QStringLiteral("OK")), Qt::LeftButton);
    });
    ASSERT_TRUE(s.EditProperties(m_editor));
    EXPECT_EQ(s.m_radix, GetParam().radix);
    EXPECT_EQ(s.m_colorTheme, GetParam().theme);
}

// One pair lies past the end of the four radixes and three themes, the other below zero.
INSTANTIATE_TEST_SUITE_P(FromFiles, OutsideListsTest,
                         ::testing::Values(OutsideCase{7, 5}, OutsideCase{-1, -1}));

TEST_F(SignalPropertiesTest, CancelLeavesTheSignalAndTheDocumentUntouched) {
    CSignal& s = *m_doc.Signals().front();
    // Taken before the dialog runs, since the signal itself is what might change.
    const std::vector<uint32_t> values = ValuesOf(s);
    const uint32_t mask = s.Mask();
    WhileModal([](CPropertiesDialog& d) {
        SetValue(d, QStringLiteral("Name"), QStringLiteral("renamed"));
        SetValue(d, QStringLiteral("Num Bits"), QStringLiteral("3"));
        DoubleClickValue(d.Grid(), FindEntry(d.Grid(), QStringLiteral("Freeze")));
        // By now the name and the bit count have been entered and Freeze toggled, so edits that
        // reached the signal early would show below.
        QTest::mouseClick(Button(d, QStringLiteral("Cancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(s.EditProperties(m_editor));
    EXPECT_EQ(s.m_name, u"all_bits");
    EXPECT_EQ(s.NumBits(), 32);
    EXPECT_EQ(s.Mask(), mask);
    EXPECT_FALSE(s.m_freeze);
    EXPECT_EQ(ValuesOf(s), values);
    EXPECT_EQ(m_doc.Signals().size(), 1u);
    // The capture taken in the fixture's constructor does not count as a modification either.
    EXPECT_FALSE(m_doc.IsModified());
}

} // namespace
