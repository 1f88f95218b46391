// SPDX-License-Identifier: GPL-3.0-or-later
// Signal Properties on several signals at once: entries where they differ start blank and
// leave each signal as it is unless filled in; the edit is one command.
#include "ModalDriver.h"
#include "model/CaptureView.h"
#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "props/SignalPropertiesEditor.h"

#include <QPushButton>

#include <vector>

namespace {

// Matches on the caption, so a dialog whose button has another text gives nullptr.
QPushButton* OkOf(CPropertiesDialog& dlg) {
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK"))
            return b;
    return nullptr;
}

class SignalsPropertiesTest : public ::testing::Test {
protected:
    // Builds two fields that differ in name, first bit and width: low covers bits 0..3 and high
    // bits 4..11. MarkSaved comes after both AddField commands, so a later Undo of one edit lands
    // exactly on the saved state.
    SignalsPropertiesTest() {
        CaptureView view;
        view.data = reinterpret_cast<const uint8_t*>(m_words.data());
        view.bytes = m_words.size() * sizeof(uint32_t);
        view.samples = int32_t(m_words.size());
        view.bitsPerSample = 32;
        m_doc.TakeCapture(view);
        m_doc.Execute(DocCommands::AddField(u"low", 0, 4));
        m_doc.Execute(DocCommands::AddField(u"high", 4, 8));
        m_doc.MarkSaved();
        for (const auto& s : m_doc.Signals())
            if (s->m_name != u"all_bits")
                m_chosen.push_back(s.get());
    }
    // Declared before m_doc and so destroyed after it: the words the view points at outlive the
    // document.
    std::vector<uint32_t> m_words = {0x0123, 0x4567};
    CKorvaneDoc m_doc;
    std::vector<const CSignal*> m_chosen;
};

TEST_F(SignalsPropertiesTest, DifferingEntriesAreBlankAndStayAsTheyAreUnlessFilledIn) {
    // Set up before EditSignalProperties is called, because that call runs the dialog and the
    // steps here have to happen while it is open.
    WhileModal([](CPropertiesDialog& d) {
        CFEPropertyGridCtrl& grid = d.Grid();
        EXPECT_EQ(FindEntry(grid, QStringLiteral("Name"))->FormatProperty(), QString());
        EXPECT_EQ(FindEntry(grid, QStringLiteral("Num Bits"))->FormatProperty(), QString());
        EXPECT_EQ(FindEntry(grid, QStringLiteral("First Bit"))->FormatProperty(), QString());
        // Entries the signals agree on show the common value.
        EXPECT_EQ(FindEntry(grid, QStringLiteral("Radix"))->FormatProperty(), "Hex");
        EXPECT_EQ(FindEntry(grid, QStringLiteral("Max"))->FormatProperty(), "1024");
        ClickValue(grid, FindEntry(grid, QStringLiteral("Max")));
        Type(QStringLiteral("99"));
        // OK is clicked straight after typing here, with no other entry selected in between, so
        // the value still being edited must be taken too.
        ClickValue(grid, FindEntry(grid, QStringLiteral("Num Bits")));
        Type(QStringLiteral("2"));
        QTest::mouseClick(OkOf(d), Qt::LeftButton);
    });
    SignalPatch patch;
    ASSERT_TRUE(EditSignalProperties(m_chosen, patch, nullptr));
    // The lambda holds its own copy of the patch, so the command does not depend on the local
    // variable.
    ASSERT_TRUE(m_doc.Execute(DocCommands::ChangeEach("Edit Selected", m_chosen,
                                                      [patch](CSignal& s) { patch.ApplyTo(s); })));
    // These references are read again after the Undo, so the test relies on commands changing the
    // signal objects in place.
    const CSignal& low = *m_chosen[0];
    const CSignal& high = *m_chosen[1];
    EXPECT_EQ(low.m_name, u"low");
    EXPECT_EQ(high.m_name, u"high");
    EXPECT_EQ(low.FirstBit(), 0);
    EXPECT_EQ(high.FirstBit(), 4);
    EXPECT_EQ(low.NumBits(), 2);
    EXPECT_EQ(high.NumBits(), 2);
    EXPECT_EQ(low.m_max, 99);
    EXPECT_EQ(high.m_max, 99);
    // 0x4567 shifted right by 4 is 0x456, whose low two bits are 2; at the former width of 8 the
    // value was 0x56.
    EXPECT_EQ(high.Values().Value(1), 0x2u); // re-derived: bits 4..5 of 0x4567
    // One command takes the whole edit back.
    EXPECT_EQ(m_doc.UndoText(), "Edit Selected");
    m_doc.Undo();
    EXPECT_EQ(high.NumBits(), 8);
    EXPECT_EQ(low.m_max, 1024);
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(SignalsPropertiesTest, AcceptingWithNothingChangedIsNoCommand) {
    WhileModal([](CPropertiesDialog& d) { QTest::mouseClick(OkOf(d), Qt::LeftButton); });
    SignalPatch patch;
    // The false result tells the caller to run no command; entries left blank for differing values
    // must not count as edits to empty.
    EXPECT_FALSE(EditSignalProperties(m_chosen, patch, nullptr));
    EXPECT_TRUE(patch.Empty());
}

} // namespace
