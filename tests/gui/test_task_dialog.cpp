// SPDX-License-Identifier: GPL-3.0-or-later
// The analyzer chooser as the windowed program shows it.
#include "gui/TaskDialog.h"
#include "tests/gui/GuiTest.h"

#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The chooser is filled with a given number of analyzers, shown modally, and answered by a
// scripted click, key or close. The answer comes back from DoModal as the id of the chosen entry,
// or as kIdCancel when nothing was chosen. The script must be handed to WhenModal before DoModal
// is called, because DoModal blocks until the dialog is answered.
class TaskDialogTest : public testing::Test {
protected:
    // Qt needs an application object before the first widget is constructed, and one serves the
    // whole suite.
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // Entry i gets the id 10 + i and a caption whose address and port both count up with i, so a
    // mixed-up order shows in either the text or the answer.
    void Fill(CTaskDialog& dialog, int count) {
        dialog.SetTexts("Select FPGA", "Select wanted FPGA/Logic Analyzer", "");
        for (int i = 0; i < count; ++i)
            dialog.AddCommandControl(
                10 + i, "127.0.0." + std::to_string(i + 1) + ":700" + std::to_string(i), true);
    }
};

// The captions follow the order in which findChildren meets the buttons, the same order the click
// by index below relies on.
QStringList Captions(const QWidget& dialog) {
    QStringList captions;
    for (const QCommandLinkButton* b : dialog.findChildren<QCommandLinkButton*>())
        captions << b->text();
    return captions;
}

TEST_F(TaskDialogTest, ShowsTextsAndOneButtonPerAnalyzerInOrder) {
    CTaskDialog dialog;
    Fill(dialog, 3);
    EXPECT_EQ(dialog.windowTitle(), "Select FPGA");
    bool instructionShown = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        instructionShown |= label->text() == "Select wanted FPGA/Logic Analyzer";
    EXPECT_TRUE(instructionShown);
    EXPECT_EQ(Captions(dialog),
              (QStringList{"127.0.0.1:7000", "127.0.0.2:7001", "127.0.0.3:7002"}));
    QList<QAbstractButton*> cancel = dialog.findChild<QDialogButtonBox*>()->buttons();
    ASSERT_EQ(cancel.size(), 1);
    EXPECT_EQ(cancel[0]->text(), "Cancel");
}

TEST_F(TaskDialogTest, EachButtonAnswersItsOwnId) {
    for (int pick = 0; pick < 3; ++pick) {
        // Each pick needs a new dialog, since DoModal ends with an answer. Picking index 2, for
        // example, must return 12.
        CTaskDialog dialog;
        Fill(dialog, 3);
        WhenModal([pick](QWidget* modal) {
            QTest::mouseClick(modal->findChildren<QCommandLinkButton*>()[pick], Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(), 10 + pick);
    }
}

TEST_F(TaskDialogTest, ReturnTakesTheFirstAnalyzer) {
    CTaskDialog dialog;
    Fill(dialog, 2);
    // The key goes to whatever widget has the focus when the dialog opens, without any click or
    // Tab first, so the answer 10 depends on the initial focus as well.
    WhenModal([](QWidget* modal) { QTest::keyClick(modal->focusWidget(), Qt::Key_Return); });
    EXPECT_EQ(dialog.DoModal(), 10);
}

TEST_F(TaskDialogTest, CancelEscapeAndClosingAnswerCancel) {
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* m) {
            QTest::mouseClick(m->findChild<QDialogButtonBox*>()->buttons()[0], Qt::LeftButton);
        },
        [](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); },
        [](QWidget* m) { m->close(); },
    };
    for (const auto& way : ways) {
        CTaskDialog dialog;
        Fill(dialog, 2);
        WhenModal(way);
        EXPECT_EQ(dialog.DoModal(), IAnalyzerChooser::kIdCancel);
    }
}

TEST_F(TaskDialogTest, WithoutAnalyzersOnlyCancelIsOffered) {
    CTaskDialog dialog;
    // With a count of 0 the loop in Fill adds nothing, and the dialog must still open and be
    // answerable.
    Fill(dialog, 0);
    EXPECT_TRUE(Captions(dialog).isEmpty());
    WhenModal([](QWidget* m) {
        QTest::mouseClick(m->findChild<QDialogButtonBox*>()->buttons()[0], Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), IAnalyzerChooser::kIdCancel);
}

} // namespace
