// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame as a user meets it: both menu sets, the toolbar, Run's check mark, document
// windows, saving and opening, and the questions and messages around closing and failing.
#include "app/KorvaneAppCore.h"
#include "gui/ChildFrame.h"
#include "gui/DocumentExports.h"
#include "gui/MainFrame.h"
#include "model/KorvaneDoc.h"
#include "tests/gui/FrameTest.h"
#include "tests/gui/GuiTest.h"
#include "view/KorvaneView.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A menu as the user reads it: texts with their shortcuts, "-" for separators, "(off)" for
// disabled items, "{...}" for a sub-menu's items.
QStringList Describe(const QMenu* menu) {
    // Reads the menu's actions as they stand, without opening it. Each visible item becomes its
    // text, then a tab and the shortcut, then the sub-menu in braces, then "(off)", in that fixed
    // order, so a disabled Undo reads "&Undo\tCtrl+Z (off)". Expected strings have to follow the
    // same order.
    QStringList items;
    for (QAction* a : menu->actions()) {
        // Checked before the separator case, so a hidden separator leaves no "-" behind either.
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            items << "-";
            continue;
        }
        QString item = a->text();
        // toString() gives the portable form by default, so the expected "Ctrl+N" does not depend
        // on the platform's way of writing shortcuts.
        if (!a->shortcut().isEmpty())
            item += "\t" + a->shortcut().toString();
        // Sub-menus are described by recursion, to whatever depth they go. None of them gets
        // aboutToShow, so entries filled in at that moment appear only if the caller has sent the
        // signal first.
        if (a->menu() != nullptr)
            item += " {" + Describe(a->menu()).join(", ") + "}";
        if (!a->isEnabled())
            item += " (off)";
        items << item;
    }
    return items;
}

// Looks menus and items up by their exact text, ampersand included, so renaming an item or moving
// its mnemonic breaks the tests that use it. Files go into a temporary directory made anew for
// each test and removed with the fixture.
class MainFrameTest : public FrameTest {
protected:
    QStringList MenuTitles() const {
        QStringList titles;
        for (QAction* a : m_frame->menuBar()->actions())
            titles << a->text();
        return titles;
    }
    // Gives null when the bar has no such title at the moment, since the set of menus changes with
    // the first and the last document.
    QMenu* Menu(const QString& title) const {
        for (QAction* a : m_frame->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }
    // The menu must be in the bar when this is called: "&Trig" and "&Signals", for instance, are
    // there only while a document is open. An unknown item text gives null.
    QAction* Item(const QString& menu, const QString& text) const {
        for (QAction* a : Menu(menu)->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Add, with the Signal Properties dialog confirmed as it opens.
    void AddSignal() {
        // The handler is armed before the trigger, because the dialog is opened and answered
        // inside trigger(). When that returns, the new signal is already in the document.
        WhenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
        Item("&Signals", "&Add...")->trigger();
    }
    int Frames() const { return int(m_frame->MdiArea()->subWindowList().size()); }
    // Lets frames closed with deferred deletion go, and the menus follow.
    static void Settle() {
        // processEvents() alone does not carry out deleteLater() outside a running event loop, so
        // the deferred deletions are sent explicitly, for all objects. The events that follow from
        // them are handled afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Only joins the names, so it also serves for files that do not exist yet or must not exist.
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

// The standard toolbar first; toolbars and docking windows added beside it follow.
const QString kView = "&Toolbars and Docking Windows {Standard, History, Navigate, Decoders, "
                      "Signal List, Captures, Measurements, Decoded Data}";

TEST_F(MainFrameTest, WithoutDocumentTheShortMenuIsShown) {
    // Whole lists are compared here and below, so an added, missing or moved entry fails as well
    // as a changed one.
    EXPECT_EQ(MenuTitles(), (QStringList{"&File", "&View", "&Help"}));
    EXPECT_EQ(Describe(Menu("&File")),
              (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close (off)", "-",
                           "P&rint Setup...", "-", "E&xit"}));
    EXPECT_EQ(Describe(Menu("&View")), (QStringList{kView, "&Status Bar"}));
    EXPECT_EQ(Describe(Menu("&Help")), (QStringList{"&About Korvane..."}));
    EXPECT_EQ(m_frame->windowTitle(), "Korvane");
}

TEST_F(MainFrameTest, WithDocumentTheDocumentMenuIsShownAndGoesWithIt) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(MenuTitles(),
              (QStringList{"&File", "&Edit", "&View", "&Trig", "&Signals", "&Window", "&Help"}));
    EXPECT_EQ(
        Describe(Menu("&File")),
        (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close", "&Save\tCtrl+S", "Save &As...",
                     "-", "&Export...", "-", "Recent File (off)", "-", "E&xit"}));
    EXPECT_EQ(Describe(Menu("&Edit")),
              (QStringList{"&Undo\tCtrl+Z (off)", "&Redo\tCtrl+Y (off)", "-", "Cu&t\tCtrl+X (off)",
                           "&Copy\tCtrl+C (off)", "&Paste\tCtrl+V (off)"}));
    EXPECT_EQ(Describe(Menu("&View")), (QStringList{kView, "&Status Bar"}));
    EXPECT_EQ(Describe(Menu("&Trig")), (QStringList{"&Run\tF5", "Trig &Now\tF7"}));
    EXPECT_EQ(Describe(Menu("&Signals")),
              (QStringList{"&Add...", "&Delete Selected", "&Export Testbench...",
                           "&Freeze Selected", "D&uplicate Selected"}));
    // Describing a menu does not open it, so the signal a real popup would send is sent by hand
    // before the window list is read.
    emit Menu("&Window")->aboutToShow();
    EXPECT_EQ(Describe(Menu("&Window")), (QStringList{"&New Window", "-", "&1 Korvane1"}));
    EXPECT_EQ(Describe(Menu("&Help")), (QStringList{"&About Korvane..."}));
    EXPECT_EQ(m_frame->windowTitle(), "Korvane1 - Korvane");

    // The document is unmodified, so it closes without a question and no handler is armed. The
    // menus are looked at only after Settle(), when the closed window is really gone.
    ASSERT_TRUE(m_frame->CloseDocument(*doc));
    Settle();
    EXPECT_EQ(MenuTitles(), (QStringList{"&File", "&View", "&Help"}));
}

TEST_F(MainFrameTest, ToolbarHoldsTheCommandsInOrderWithEditingDisabled) {
    // findChild() returns one of several toolbars, so the title is checked next to make sure that
    // it is the standard one.
    QToolBar* bar = m_frame->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), "Standard");
    QStringList buttons;
    // No document is open here, which is why Save is off along with the editing commands, while
    // Run and Trig Now stay available.
    for (QAction* a : bar->actions())
        buttons << (a->isSeparator() ? QString("-")
                                     : a->toolTip() + (a->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(buttons, (QStringList{"New", "Open", "Save (off)", "-", "Cut (off)", "Copy (off)",
                                    "Paste (off)", "-", "Run", "Trig Now", "-", "About"}));
}

TEST_F(MainFrameTest, AboutBoxNamesTheVersionAndTheLicence) {
    QStringList texts;
    WhenModal([&texts](QWidget* dialog) {
        // Labels without text, such as one that holds just an icon, are passed over, so the list
        // contains only what can be read.
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        static_cast<QDialog*>(dialog)->accept();
    });
    Item("&Help", "&About Korvane...")->trigger();
    EXPECT_EQ(texts, (QStringList{"Korvane, Version " + QCoreApplication::applicationVersion() +
                                      "\n\nLogic analyzer front end",
                                  "License GPL-3.0-or-later"}));
}

TEST_F(MainFrameTest, StatusBarShowsReadyAndTheLockIndicators) {
    QStringList panes;
    for (const QLabel* label : m_frame->statusBar()->findChildren<QLabel*>())
        panes << label->text();
    // Panes added beside these sit between the message pane and CAP.
    ASSERT_GE(panes.size(), 4);
    EXPECT_EQ(panes.front(), "Ready");
    // Counted from the end, so that panes added in the middle do not matter: with five panes
    // mid(2) still gives the last three.
    EXPECT_EQ(panes.mid(panes.size() - 3), (QStringList{"CAP", "NUM", "SCRL"}));

    // A fly-by message, and the pane under it once it goes, as assistive technologies read them.
    QStatusBar* bar = m_frame->statusBar();
    // The same interface is kept through the steps below, so its description has to follow the
    // bar's current state rather than that of the moment it was queried.
    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(QAccessible::Name), "Status");
    // Shown without a timeout, so the message stays until clearMessage() and the check in between
    // does not depend on timing.
    bar->showMessage(QStringLiteral("Receiving: 3 datagrams"));
    EXPECT_EQ(said->text(QAccessible::Description), "Receiving: 3 datagrams");
    bar->clearMessage();
    EXPECT_EQ(said->text(QAccessible::Description), "Ready");
}

TEST_F(MainFrameTest, RunCheckMarkFollowsTheEngineInMenuAndToolbar) {
    m_frame->OnFileNew();
    QAction* run = Item("&Trig", "&Run");
    ASSERT_NE(run, nullptr);
    // The button belongs to the same action as the menu item. Both are checked throughout, since a
    // click on the button and a trigger of the action are two ways into one state.
    auto* button =
        qobject_cast<QToolButton*>(m_frame->findChild<QToolBar*>()->widgetForAction(run));
    ASSERT_NE(button, nullptr);
    // The engine starts with its run flag set.
    EXPECT_TRUE(m_core.IsRunChecked());
    EXPECT_TRUE(run->isChecked());
    EXPECT_TRUE(button->isChecked());

    // Changed outside the frame: the update after the next key or button shows it. No timer
    // polls for it meanwhile.
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(m_frame.get()).empty());
    // Flips the flag from set to clear behind the frame's back. The check mark is still the old
    // one on the next line, because nothing has yet caused the frame to update.
    m_core.OnTrigRun();
    EXPECT_TRUE(run->isChecked());
    // Shift alone carries out no command, so what changes the check mark is the update that
    // follows a key, not the key's own effect.
    QTest::keyClick(m_frame.get(), Qt::Key_Shift);
    QCoreApplication::processEvents();
    EXPECT_FALSE(run->isChecked());
    EXPECT_FALSE(button->isChecked());

    // From here the flag is changed through the frame: the click sets it again and the menu item
    // below clears it, and each time the check mark agrees at once.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(m_core.IsRunChecked());
    EXPECT_TRUE(run->isChecked());
    EXPECT_TRUE(button->isChecked());

    run->trigger(); // the menu item
    EXPECT_FALSE(m_core.IsRunChecked());
    EXPECT_FALSE(button->isChecked());
}

TEST_F(MainFrameTest, SecondWindowShowsTheSameDocument) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    CChildFrame* second = m_frame->OnWindowNew();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Frames(), 2);
    std::vector<CChildFrame*> children;
    // Creation order makes children[0] the window from OnFileNew() and children[1] the one from
    // OnWindowNew(), whichever of them is active.
    for (QMdiSubWindow* w : m_frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
        children.push_back(qobject_cast<CChildFrame*>(w));
    EXPECT_EQ(&children[0]->GetActiveView()->GetDocument(), doc);
    EXPECT_EQ(&children[1]->GetActiveView()->GetDocument(), doc);
    // The ":1" and ":2" are there while two windows share the document. Once one has closed, the
    // title is plain "Korvane1" again, as checked at the end.
    EXPECT_EQ(children[0]->windowTitle(), "Korvane1:1");
    EXPECT_EQ(children[1]->windowTitle(), "Korvane1:2");

    // A signal added in one window is the other window's too; closing one window of a
    // modified document asks nothing while another still shows it.
    AddSignal();
    // A new document starts with one signal, so one added makes two.
    ASSERT_EQ(doc->Signals().size(), 2u);
    EXPECT_TRUE(doc->IsModified());
    // No handler is armed for a modal question here: the close has to go through by itself
    // although the document is modified.
    EXPECT_TRUE(second->close());
    Settle();
    ASSERT_EQ(Frames(), 1);
    EXPECT_EQ(children[0]->GetDocument().Signals().size(), 2u);
    EXPECT_EQ(children[0]->windowTitle(), "Korvane1");
}

TEST_F(MainFrameTest, AddOpensSignalPropertiesAndCancelChangesNothing) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    QString title;
    WhenModal([&title](QWidget* dialog) {
        title = dialog->windowTitle();
        // Rejecting must leave both the signal list and the modified flag alone. The accepted
        // dialog further down shows that the same command does change them, so the first half is
        // not passing for lack of any effect.
        static_cast<QDialog*>(dialog)->reject();
    });
    Item("&Signals", "&Add...")->trigger();
    EXPECT_EQ(title, "Signal Properties");
    EXPECT_EQ(doc->Signals().size(), 1u);
    EXPECT_FALSE(doc->IsModified());
    AddSignal();
    EXPECT_EQ(doc->Signals().size(), 2u);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(MainFrameTest, SaveAndOpenRoundTripThroughTheRecentList) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    AddSignal();
    // Gives the added signal a name unlike the "all_bits" of the first one, so that the reopened
    // file shows both the names and their order.
    doc->Signals().back()->m_name = u"strobe";
    // Save As offers the document type and gives a bare name its extension.
    WhenModal([this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Korvane Files (*.KRVN)"});
        EXPECT_EQ(dialog->defaultSuffix(), "KRVN");
        // The directory is set before the bare name is typed, so "saved" is resolved inside the
        // temporary directory and becomes saved.KRVN there through the default suffix.
        dialog->setDirectory(m_dir.path());
        dialog->findChild<QLineEdit*>()->setText("saved");
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class is virtual, so the file dialog's own handling still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    Item("&File", "Save &As...")->trigger();
    const QString saved = Path("saved.KRVN");
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(QString::fromStdString(doc->GetPathName()), saved);
    EXPECT_EQ(m_frame->windowTitle(), "saved.KRVN - Korvane");
    // Index 8 is the place of "Recent File" in the document's File menu: New 0, Open 1, Close 2,
    // Save 3, Save As 4, separator 5, Export 6, separator 7. The first recent file replaces that
    // disabled placeholder.
    EXPECT_EQ(Describe(Menu("&File"))[8], "&1 " + saved);

    ASSERT_TRUE(m_frame->CloseDocument(*doc));
    Settle();
    ASSERT_EQ(Frames(), 0);

    // The recent list survives in the settings and reopens the file.
    CMainFrame again(m_core);
    // The short File menu has no recent files, so the second frame needs a document before its
    // list can be read. That window is also the first of the two counted after the reopening.
    again.OnFileNew();
    QAction* recent = nullptr;
    for (QAction* a : again.menuBar()->actions().constFirst()->menu()->actions())
        if (a->text() == "&1 " + saved)
            recent = a;
    ASSERT_NE(recent, nullptr);
    recent->trigger();
    ASSERT_EQ(again.MdiArea()->subWindowList().size(), 2);
    // The file just opened is expected to be the current window, which sets it apart from the
    // empty document beside it.
    CKorvaneDoc& reopened =
        qobject_cast<CChildFrame*>(again.MdiArea()->currentSubWindow())->GetDocument();
    ASSERT_EQ(reopened.Signals().size(), 2u);
    EXPECT_EQ(reopened.Signals().front()->m_name, u"all_bits");
    EXPECT_EQ(reopened.Signals().back()->m_name, u"strobe");

    // A file already open is found by its canonical path, however it is named.
    EXPECT_EQ(again.OpenDocumentFile(m_dir.path() + "/./saved.KRVN"), &reopened);
    EXPECT_EQ(again.MdiArea()->subWindowList().size(), 2);
}

// The view's markers, zoom and first sample go beside the document when it is saved and come
// back to the view that opens it; a file beside it that cannot be used is said in the status bar.
TEST_F(MainFrameTest, TheViewsPlaceTravelsBesideTheDocument) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    // Enough samples that the first sample 40 and the markers at 120 and 900 all lie within the
    // data.
    std::vector<uint32_t> values(5000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = uint32_t(i);
    doc->Signals().front()->SetValues(values.data(), int32_t(values.size()));
    CKorvaneView* view = m_frame->ActiveView();
    view->SetZoom(5);
    view->ScrollToSample(40);
    view->SetMarker1(120);
    view->SetMarker2(900);
    const QString saved = Path("placed.KRVN");
    ASSERT_TRUE(m_frame->DoSave(*doc, saved));
    // The suffix is added to the whole file name, giving placed.KRVN.korvane, so the extension of
    // the document stays part of it.
    ASSERT_TRUE(QFile::exists(saved + ".korvane"));
    ASSERT_TRUE(m_frame->CloseDocument(*doc));
    Settle();

    ASSERT_NE(m_frame->OpenDocumentFile(saved), nullptr);
    CKorvaneView* again = m_frame->ActiveView();
    EXPECT_EQ(again->Zoom(), 5);
    EXPECT_EQ(again->FirstSample(), 40);
    EXPECT_EQ(again->Marker1(), 120);
    EXPECT_EQ(again->Marker2(), 900);
    // Putting the view back in its place is not an edit, so it must not lead to a question about
    // saving when the window closes.
    EXPECT_FALSE(again->GetDocument().IsModified());

    // Taken before the close, which needs the document itself. Neither this reference nor the view
    // is used once the document has gone.
    CKorvaneDoc& reopened = again->GetDocument();
    ASSERT_TRUE(m_frame->CloseDocument(reopened));
    Settle();
    QFile side(saved + ".korvane");
    ASSERT_TRUE(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Valid JSON, but an array where an object is wanted, so the complaint is about its kind and
    // not its syntax. The document still opens, with marker 1 at -1, which is its unset value.
    side.write("[]");
    side.close();
    ASSERT_NE(m_frame->OpenDocumentFile(saved), nullptr);
    EXPECT_EQ(m_frame->statusBar()->currentMessage(),
              "Ignored placed.KRVN.korvane: it is not a JSON object");
    EXPECT_EQ(m_frame->ActiveView()->Marker1(), -1);
}

TEST_F(MainFrameTest, FileThatCannotBeOpenedSaysWhyAndOpensNothing) {
    QFile bad(Path("short.KRVN"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The length is passed because the data contains zero bytes: without it the write would stop
    // at the first of them, after one byte.
    bad.write("\x01\x00\x00\x00\x05", 5); // a signal count and nothing behind it
    bad.close();
    // One window is open beforehand, so the count of 1 after each failure shows both that nothing
    // was opened and that the existing window was left alone.
    m_frame->OnFileNew();
    const std::pair<const char*, const char*> cases[] = {{"short.KRVN", "Unexpected file format."},
                                                         {"missing.KRVN", "No such file"}};
    for (const auto& [name, why] : cases) {
        QString shown;
        WhenModal([&shown](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            box->accept();
        });
        EXPECT_EQ(m_frame->OpenDocumentFile(Path(name)), nullptr);
        EXPECT_TRUE(shown.contains(Path(name))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(why)) << shown.toStdString();
        EXPECT_EQ(Frames(), 1);
    }
}

TEST_F(MainFrameTest, FailedSaveSaysWhyAndKeepsTheDocumentAndTheOldFile) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    const QString target = Path("kept.KRVN");
    ASSERT_TRUE(m_frame->DoSave(*doc, target));
    // Read and closed at once inside the lambda, so these are the bytes of the first save and no
    // handle on the file stays open during the failing one.
    const QByteArray before = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Makes the document differ from its file. If the failed save touched the old file, the
    // comparison of bytes at the end would show it, and the modified flag has something to keep.
    AddSignal();
    // Somewhere no file can be made, whatever the rights: below a plain file.
    const QString nowhere = target + "/inside.KRVN";
    QString shown;
    WhenModal([&shown](QWidget* modal) {
        shown = qobject_cast<QMessageBox*>(modal)->text();
        modal->close();
    });
    EXPECT_FALSE(m_frame->DoSave(*doc, nowhere));
    EXPECT_TRUE(shown.contains(nowhere)) << shown.toStdString();
    // The path must still be the old one: a later plain save then goes to kept.KRVN and not to the
    // place that failed.
    EXPECT_EQ(QString::fromStdString(doc->GetPathName()), target);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->Signals().size(), 2u);
    QFile after(target);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(MainFrameTest, ClosingAModifiedDocumentAsks) {
    m_frame->OnFileNew();
    AddSignal();
    auto* child = qobject_cast<CChildFrame*>(m_frame->MdiArea()->subWindowList().constFirst());

    QString asked;
    WhenModal([&asked](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        asked = box->text();
        // Cancel has to stop the close itself, so close() returns false and the same child can be
        // used again below.
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(child->close());
    Settle();
    EXPECT_EQ(asked, "Save changes to Korvane1?");
    ASSERT_EQ(Frames(), 1);

    // Yes saves before closing; with no name yet the name is asked for.
    WhenModal([this](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
        // The file dialog comes up only after this handler has returned and the message box is
        // done, so its handler can still be armed after the click. It captures this by value and
        // does not depend on the outer lambda's life.
        WhenModal([this](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr) << dialog->metaObject()->className();
            files->setDirectory(m_dir.path());
            files->findChild<QLineEdit*>()->setText("closing");
            static_cast<QDialog*>(files)->accept();
        });
    });
    EXPECT_TRUE(child->close());
    Settle();
    EXPECT_EQ(Frames(), 0);
    EXPECT_TRUE(QFile::exists(Path("closing.KRVN")));

    // An unmodified document closes without a question.
    m_frame->OnFileNew();
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().constFirst()->close());
}

TEST_F(MainFrameTest, ExportsThatFailSaySo) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    // Each row is one export that must fail; says is a piece of the message expected. The row with
    // emptyList comes last because it deletes the signals of the document all rows share.
    struct Case {
        const char* item;
        const char* menu;
        const char* suffix;
        bool emptyList;
        const char* says;
    };
    const Case cases[] = {
        {"&Export...", "&File", "txt", false, "missing/out.txt"},
        {"&Export Testbench...", "&Signals", "vhd", false, "missing/out.vhd"},
        {"&Export Testbench...", "&Signals", "vhd", true, "Encountered an improper argument."},
    };
    for (const Case& c : cases) {
        if (c.emptyList) {
            // Deletion works on the selection, so every signal is marked first and the command
            // then empties the list.
            for (auto& s : doc->Signals())
                s->m_selected = true;
            Item("&Signals", "&Delete Selected")->trigger();
            ASSERT_TRUE(doc->Signals().empty());
        }
        // The first two rows name a directory that does not exist, and the default suffix shows up
        // in the message as "missing/out.txt". The empty list gets a path that could be written,
        // so the list is the one reason left for failing.
        const QString target = c.emptyList ? Path("empty.vhd") : Path("missing/out");
        QString shown;
        WhenModal([&, c](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->defaultSuffix(), c.suffix);
            dialog->selectFile(target);
            // Armed before the dialog is accepted, since the message box with the failure follows
            // from that acceptance.
            WhenModal([&shown](QWidget* box) {
                shown = qobject_cast<QMessageBox*>(box)->text();
                box->close();
            });
            static_cast<QDialog*>(dialog)->accept();
        });
        Item(c.menu, c.item)->trigger();
        EXPECT_TRUE(shown.contains(c.says)) << c.item << ": " << shown.toStdString();
    }
    // The refused export leaves no empty file behind.
    EXPECT_FALSE(QFile::exists(Path("empty.vhd")));
}

TEST_F(MainFrameTest, ExportOffersTheValueChangeDump) {
    m_frame->OnFileNew();
    struct Case {
        const char* filter; // empty: leave the dialog's choice alone
        const char* suffix;
        bool wirePerBit;
        const char* holds;
    };
    // The two dump rows differ in the check box alone: cleared, the signal is one wire of 32 bits;
    // set, it is split into wires of one bit, the first named all_bits_0. A sigrok session is a
    // zip archive, whose entry names stand uncompressed in the file, so "metadata" can be found in
    // the raw bytes.
    const Case cases[] = {
        {"", "txt", false, "all_bits"},
        {"Value Change Dump (*.vcd)", "vcd", false, "$var wire 32 ! all_bits [31:0] $end"},
        {"Value Change Dump (*.vcd)", "vcd", true, "$var wire 1 ! all_bits_0 $end"},
        {"sigrok session (*.sr)", "sr", false, "metadata"},
    };
    for (const Case& c : cases) {
        // A name of its own each time: the dialog asks before it replaces a file.
        const QString name = QStringLiteral("capture%1").arg(&c - cases);
        WhenModal([&, c](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->selectedNameFilter(), "*.txt");
            // Found by its text, since the dialog may hold other check boxes.
            QCheckBox* wirePerBit = nullptr;
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                if (box->text() == "One wire per bit")
                    wirePerBit = box;
            ASSERT_NE(wirePerBit, nullptr);
            EXPECT_FALSE(wirePerBit->isEnabled()) << "the text has no wires";
            if (*c.filter != 0) {
                dialog->selectNameFilter(c.filter);
                // Selecting a filter from code does not send filterSelected as a user's choice
                // does, so it is sent by hand. The suffix and the check box are expected to follow
                // it.
                emit dialog->filterSelected(c.filter);
            }
            EXPECT_EQ(dialog->defaultSuffix(), c.suffix);
            EXPECT_EQ(wirePerBit->isEnabled(), QString(c.suffix) == "vcd");
            wirePerBit->setChecked(c.wirePerBit);
            // The name is given without an extension, so the file opened below exists only if the
            // suffix of the chosen filter was added: "capture1" becomes capture1.vcd.
            dialog->selectFile(m_dir.filePath(name));
            static_cast<QDialog*>(dialog)->accept();
        });
        Item("&File", "&Export...")->trigger();
        QFile written(m_dir.filePath(QStringLiteral("%1.%2").arg(name, c.suffix)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.suffix;
        EXPECT_TRUE(written.readAll().contains(c.holds)) << c.holds;
    }
}

TEST_F(MainFrameTest, ASigrokSessionOpensAsANewDocumentAndABrokenOneSaysWhy) {
    CKorvaneDoc source;
    // The last word has just its top bit set, so a lost or sign-extended bit 31 would show in the
    // value read back.
    const std::vector<uint32_t> words = {1, 2, 3, 0x80000000};
    source.Signals().front()->SetValues(words.data(), 4);
    source.SetSamplePeriod(1e-6);
    std::string error;
    ASSERT_TRUE(ExportSigrokSession(source, Path("session.sr").toStdString(), error)) << error;

    CKorvaneDoc* doc = m_frame->OpenDocumentFile(Path("session.sr"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetPathName().empty()) << "a save never writes over the session file";
    // The first signal holds the whole words, as the next check shows. The 32 beside it match the
    // number of bits in a word.
    ASSERT_EQ(doc->Signals().size(), 33u);
    EXPECT_EQ(doc->Signals().front()->Values().Value(3), 0x80000000u);
    ASSERT_TRUE(doc->SamplePeriod().has_value());
    // Compared with a tolerance of a billionth of the period, as the value may be rounded on its
    // way through the file.
    EXPECT_NEAR(*doc->SamplePeriod(), 1e-6, 1e-15);

    QFile broken(Path("broken.sr"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Starts with the letters of a zip file but has no archive behind them, so the beginning alone
    // must not be enough to accept it.
    broken.write("PK not really");
    broken.close();
    QString shown;
    WhenModal([&shown](QWidget* box) {
        shown = qobject_cast<QMessageBox*>(box)->text();
        box->close();
    });
    EXPECT_EQ(m_frame->OpenDocumentFile(Path("broken.sr")), nullptr);
    EXPECT_TRUE(shown.contains("is not a sigrok session file")) << shown.toStdString();
}

TEST_F(MainFrameTest, CopyAsWaveDromTakesTheSpanBetweenTheMarkers) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    std::vector<uint32_t> words(2000);
    // The value changes at every third sample. From 10 to 20 that gives 3 3 4 4 4 5 5 5 6 6 6,
    // which is the wave "=.=..=..=.." expected below: "=" where a value starts, "." where it goes
    // on.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i / 3);
    doc->Signals().front()->SetValues(words.data(), static_cast<int32_t>(words.size()));
    CKorvaneView* view = m_frame->ActiveView();
    ASSERT_NE(view, nullptr);
    QAction* copy = nullptr;
    // Searched among all actions of the frame, because this one is not in the Edit menu.
    for (QAction* a : m_frame->findChildren<QAction*>())
        if (a->text() == "Copy as WaveDrom")
            copy = a;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+Shift+C"));

    // Marker 1 is set behind marker 2 on purpose: the span runs from the lower to the higher, both
    // ends included, which makes 11 samples. The letters stay with their markers, so B stands at
    // sample 10 and A at 20.
    view->SetMarker1(20);
    view->SetMarker2(10);
    // Emptied first, so that text from elsewhere cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    const QString json = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(json.contains(R"({"name": "all_bits", "wave": "=.=..=..=..")"))
        << json.toStdString();
    EXPECT_TRUE(json.contains(R"("node": "B.........A")")) << json.toStdString();

    // Wider than a diagram takes: refused with the limit named, the clipboard left alone.
    view->SetMarker2(1000);
    QString shown;
    WhenModal([&shown](QWidget* box) {
        shown = qobject_cast<QMessageBox*>(box)->text();
        box->close();
    });
    copy->trigger();
    EXPECT_TRUE(shown.contains("at most 512")) << shown.toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), json);
}

TEST_F(MainFrameTest, DoubleClickOnANameOpensItsPropertiesAndAnAcceptedEditCounts) {
    CKorvaneDoc* doc = m_frame->OnFileNew();
    auto* child = qobject_cast<CChildFrame*>(m_frame->MdiArea()->subWindowList().constFirst());
    CKorvaneView* view = child->GetActiveView();
    view->resize(800, 400);
    // The rectangle comes from the view's own layout, so it is asked for after the resize. The
    // height is checked because a point inside an empty rectangle would hit nothing.
    const CRect name = view->NameRect(*doc->Signals().front());
    ASSERT_GT(name.Height(), 0);
    const QPoint inside(name.left + name.Width() / 2, name.top + name.Height() / 2);

    // Cancel has to come first: the accepted edit leaves the document modified, and the check for
    // the cancelled one would then fail.
    for (const bool accept : {false, true}) {
        QString title;
        WhenModal([&title, accept](QWidget* dialog) {
            title = dialog->windowTitle();
            if (accept)
                static_cast<QDialog*>(dialog)->accept();
            else
                static_cast<QDialog*>(dialog)->reject();
        });
        QTest::mouseDClick(view, Qt::LeftButton, {}, inside);
        EXPECT_FALSE(title.isEmpty()) << "no dialog opened";
        EXPECT_EQ(doc->IsModified(), accept);
    }
}

TEST_F(MainFrameTest, TheKeyboardOpensTheViewsContextMenuInsideItsFrame) {
    m_frame->OnFileNew();
    m_frame->activateWindow();
    // Focus and key events depend on an active window, so nothing is pressed before the platform
    // reports one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    CKorvaneView* view = m_frame->ActiveView();
    ASSERT_NE(view, nullptr);
    // The click gives the view the focus, which both ways below rely on to find their receiver.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 100));
    ASSERT_EQ(QApplication::focusWidget(), view);

    struct Way {
        const char* what;
        std::function<void()> press;
    };
    const Way ways[] = {
        // The menu key reaches the window as the platform delivers it: a keyboard context-menu
        // event, which the window hands to whatever has the focus.
        {"menu key",
         [this] {
             QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10),
                                     m_frame->mapToGlobal(QPoint(10, 10)));
             // Sent to the native window and not to the view, so that the forwarding to the focus
             // widget is part of what is tried.
             QCoreApplication::sendEvent(m_frame->windowHandle(), &event);
         }},
        {"Shift+F10",
         [] { QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_F10, Qt::ShiftModifier); }},
    };
    for (const Way& way : ways) {
        way.press();
        // The press returns with the menu still open, so the menu is picked up here and not
        // through WhenModal.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << way.what;
        EXPECT_EQ(menu->actions().constFirst()->text(), "Set Marker 1") << way.what;
        // Closed before the next round, or the second key could find the first one's menu still up
        // and pass without opening any.
        menu->close();
    }
}

TEST_F(MainFrameTest, PrintingDrawsAtThePrintersOwnResolutionAndSaysWhenItCannot) {
    m_frame->OnFileNew();
    QAction* print = nullptr;
    for (QAction* a : m_frame->findChildren<QAction*>())
        if (a->text() == "&Print...")
            print = a;
    ASSERT_NE(print, nullptr); // on the toolbar and Ctrl+P, not in a menu

    // Without a print server the dialog offers a PDF file, named as a user would name it.
    const auto printTo = [&](const QString& target, int& resolution) {
        // The resolution is read inside the handler, while the dialog and its printer exist, and
        // handed out through the reference. The target is copied into the handler.
        WhenModal([&resolution, target](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            auto* file = dialog->findChild<QLineEdit*>("filename");
            ASSERT_NE(file, nullptr);
            file->setText(target);
            resolution = dialog->printer()->resolution();
            dialog->accept();
        });
        print->trigger();
    };
    const QString pdf = Path("page.pdf");
    int resolution = 0;
    printTo(pdf, resolution);
    // A screen's resolution would be well below this, so the page is not merely drawn at the size
    // of the window's pixels.
    EXPECT_GE(resolution, 300);
    // QFileInfo gives size 0 for a file that does not exist, so this covers both a missing and an
    // empty one.
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    // A file that cannot be written is said, not passed over in silence.
    QString said;
    WhenModal([&said](QWidget* modal) {
        // The handler for the message box is armed before the path is typed and accepted, because
        // the failure is reported only after the dialog has closed.
        WhenModal([&said](QWidget* box) {
            said = qobject_cast<QMessageBox*>(box)->text();
            qobject_cast<QMessageBox*>(box)->accept();
        });
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        dialog->findChild<QLineEdit*>("filename")->setText("/nonexistent/dir/page.pdf");
        dialog->accept();
    });
    print->trigger();
    EXPECT_EQ(said, "Cannot print to \"/nonexistent/dir/page.pdf\".");
}

} // namespace
