// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Undo and Redo in the real window: what they are called, when they can be chosen, and
// the modified flag they leave across a save.
#include "gui/ChildFrame.h"
#include "gui/MainFrame.h"
#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "tests/gui/GuiTest.h"
#include "view/KorvaneView.h"

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class UndoMenuTest : public FrameTest {
protected:
    QAction* Item(const QString& menu, const QString& start) const {
        for (QAction* m : m_frame->menuBar()->actions())
            if (m->text() == menu)
                for (QAction* a : m->menu()->actions())
                    if (a->text().startsWith(start))
                        return a;
        return nullptr;
    }
    QAction* Undo() const { return Item("&Edit", "&Undo"); }
    QAction* Redo() const { return Item("&Edit", "&Redo"); }
};

TEST_F(UndoMenuTest, UndoAndRedoNameTheCommandAndBringTheSignalBack) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    ASSERT_NE(Undo(), nullptr);
    ASSERT_NE(Redo(), nullptr);
    // A new document has nothing to take back.
    EXPECT_FALSE(Undo()->isEnabled());
    EXPECT_FALSE(Redo()->isEnabled());
    EXPECT_EQ(Undo()->text(), "&Undo");

    ASSERT_TRUE(doc->Execute(DocCommands::AddField(u"strobe", 3, 1)));
    CSignal* strobe = doc->Signals().back().get();
    strobe->m_selected = true;
    Item("&Signals", "&Delete Selected")->trigger();
    ASSERT_EQ(doc->Signals().size(), 1u);
    EXPECT_TRUE(Undo()->isEnabled());
    EXPECT_EQ(Undo()->text(), "&Undo Delete Selected");
    EXPECT_FALSE(Redo()->isEnabled());

    // Ctrl+Z in the window, as a user presses it.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    QTest::keyClick(m_frame->ActiveView(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(doc->Signals().size(), 2u);
    EXPECT_EQ(doc->Signals().back().get(), strobe);
    EXPECT_EQ(strobe->m_name, u"strobe");
    EXPECT_EQ(strobe->FirstBit(), 3);
    EXPECT_EQ(Undo()->text(), "&Undo Add");
    EXPECT_EQ(Redo()->text(), "&Redo Delete Selected");

    Redo()->trigger();
    EXPECT_EQ(doc->Signals().size(), 1u);
    EXPECT_EQ(Undo()->text(), "&Undo Delete Selected");
    Undo()->trigger();
    Undo()->trigger();
    EXPECT_EQ(doc->Signals().size(), 1u);
    EXPECT_FALSE(Undo()->isEnabled());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(UndoMenuTest, UndoingToTheSavedStateClearsTheModifiedFlag) {
    QTemporaryDir dir;
    CKorvaneDoc* doc = m_frame->OnFileNew();
    doc->Execute(DocCommands::SetSamplePeriod(1e-8));
    std::string error;
    ASSERT_TRUE(doc->OnSaveDocument((dir.path() + "/saved.KRVN").toStdString(), error)) << error;
    EXPECT_FALSE(doc->IsModified());
    // Undo names the period even after the save, and undoing it is a change again.
    EXPECT_EQ(Undo()->text(), "&Undo Sample Period");
    Undo()->trigger();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->SamplePeriod().has_value());
    Redo()->trigger();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->SamplePeriod(), 1e-8);
}

TEST_F(UndoMenuTest, EachDocumentHasItsOwnCommands) {
    CKorvaneDoc* first = m_frame->OnFileNew();
    first->Execute(DocCommands::Rename(*first->Signals().front(), u"renamed"));
    m_frame->OnFileNew();
    EXPECT_FALSE(Undo()->isEnabled());
    Undo()->trigger(); // disabled: nothing happens to the other document
    EXPECT_EQ(first->Signals().front()->m_name, u"renamed");
}

} // namespace
