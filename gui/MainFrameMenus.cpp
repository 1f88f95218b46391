// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame's resources: actions with their texts, accelerators and command numbers,
// the two menu sets, the toolbar and the status bar.
#include "gui/DecodedDataDock.h"
#include "gui/DecoderBar.h"
#include "gui/HistoryBar.h"
#include "gui/MainFrameActions.h"
#include "gui/MeasureDock.h"
#include "gui/NavigateBar.h"
#include "gui/SignalListBar.h"
#include "gui/ThemedIcon.h"
#include "gui/WcpWindow.h"

#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

// Creates each command once as an action owned by the frame, then puts the same objects into the
// menus and the toolbar, so a change of text, check mark or enabled state shows wherever the
// action appears. CreateActions has to run first, because the other methods read m_a.
// CreateToolBar comes before CreateMenus, which lists the toolbar's own toggle action, and the
// bars and docks must exist by then too. CreateStatusBar needs the history, navigation and WCP
// objects for their panes. The command number kept as the action's data later selects its toolbar
// picture.
QAction* CMainFrame::NewAction(const char* text, int id, const QKeySequence& key) {
    auto* action = new QAction(QString::fromUtf8(text), this);
    action->setData(id);
    if (!key.isEmpty())
        action->setShortcut(key);
    // Accelerators work whichever menu set is shown.
    addAction(action);
    return action;
}

void CMainFrame::CreateActions() {
    // Value initialisation leaves every pointer null until it is assigned below. The struct only
    // refers to the actions; the frame owns them as their parent.
    m_a = std::make_unique<Actions>();
    Actions& a = *m_a;
    a.fileNew = NewAction("&New", ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N));
    a.fileOpen = NewAction("&Open...", ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O));
    a.fileClose = NewAction("&Close", ID_FILE_CLOSE);
    a.fileSave = NewAction("&Save", ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S));
    a.fileSaveAs = NewAction("Save &As...", ID_FILE_SAVE_AS);
    a.fileExport = NewAction("&Export...", ID_FILE_EXPORT);
    a.filePrint = NewAction("&Print...", ID_FILE_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P));
    a.filePrintSetup = NewAction("P&rint Setup...", ID_FILE_PRINT_SETUP);
    // Shares its command number with the first recent entry, so the number alone does not tell the
    // two apart.
    a.recentPlaceholder = NewAction("Recent File", ID_FILE_MRU_FIRST);
    // Numbers run on from the first, so recent[2] carries ID_FILE_MRU_FIRST + 2; the whole range
    // of kSize numbers must stay free for these entries. The texts start empty, and CreateMenus
    // ends by calling UpdateRecentFileMenu.
    for (int i = 0; i < CRecentFileList::kSize; ++i)
        a.recent[i] = NewAction("", ID_FILE_MRU_FIRST + i);
    a.appExit = NewAction("E&xit", ID_APP_EXIT);

    a.editUndo = NewAction("&Undo", ID_EDIT_UNDO);
    // Commands with two keys set them as a list; the first is the primary one, which menus
    // display.
    a.editUndo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    // Redo has the platform's keys: Ctrl+Shift+Z, and Ctrl+Y where that is the custom.
    a.editRedo = NewAction("&Redo", ID_EDIT_REDO);
    a.editRedo->setShortcuts(QKeySequence::keyBindings(QKeySequence::Redo));
    a.editCut = NewAction("Cu&t", ID_EDIT_CUT);
    a.editCut->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    a.editCopy = NewAction("&Copy", ID_EDIT_COPY);
    a.editCopy->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    a.editPaste = NewAction("&Paste", ID_EDIT_PASTE);
    a.editPaste->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    // Nothing handles these commands, so they stay disabled wherever they appear.
    for (QAction* edit : {a.editCut, a.editCopy, a.editPaste})
        edit->setEnabled(false);

    a.viewStatusBar = NewAction("&Status Bar", ID_VIEW_STATUS_BAR);
    a.viewStatusBar->setCheckable(true);
    // Checked before CreateStatusBar connects the toggled signal, so this only makes the mark
    // agree with a bar that starts out visible.
    a.viewStatusBar->setChecked(true);

    // F5 runs as in most programs that run something; F6 is the next pane, so Trig Now is F7.
    a.trigRun = NewAction("&Run", ID_TRIG_RUN, QKeySequence(Qt::Key_F5));
    // Qt flips the mark on each click; OnTrigRun then sets it to what the application reports.
    a.trigRun->setCheckable(true);
    a.trigNow = NewAction("Trig &Now", ID_TRIG_NOW, QKeySequence(Qt::Key_F7));

    a.signalsAdd = NewAction("&Add...", ID_SIGNALS_ADD);
    a.signalsDelete = NewAction("&Delete Selected", ID_SIGNALS_DELETE);
    a.signalsExportTestbench = NewAction("&Export Testbench...", ID_SIGNALS_EXPORT_TESTBENCH);
    a.signalsFreeze = NewAction("&Freeze Selected", ID_SIGNALS_FREEZE);
    a.signalsDuplicate = NewAction("D&uplicate Selected", ID_SIGNALS_DUPLICATE);

    a.windowNew = NewAction("&New Window", ID_WINDOW_NEW);
    a.nextPane = NewAction("Next Pane", ID_NEXT_PANE, QKeySequence(Qt::Key_F6));
    a.prevPane = NewAction("Previous Pane", ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6));
    a.appAbout = NewAction("&About Korvane...", ID_APP_ABOUT);

    // Without a tooltip of its own an action shows one derived from its menu text, so the last of
    // these would read "About Korvane" instead of "About".
    a.fileNew->setToolTip(QStringLiteral("New"));
    a.fileOpen->setToolTip(QStringLiteral("Open"));
    a.fileSave->setToolTip(QStringLiteral("Save"));
    a.editCut->setToolTip(QStringLiteral("Cut"));
    a.editCopy->setToolTip(QStringLiteral("Copy"));
    a.editPaste->setToolTip(QStringLiteral("Paste"));
    a.trigRun->setToolTip(QStringLiteral("Run"));
    a.trigNow->setToolTip(QStringLiteral("Trig Now"));
    a.appAbout->setToolTip(QStringLiteral("About"));
}

void CMainFrame::CreateMenus() {
    Actions& a = *m_a;
    // Toolbars are listed by the toolbar's own check item; the toolbar exists by now.
    auto* view = new QMenu(QStringLiteral("&View"), this);
    QMenu* toolbars = view->addMenu(QStringLiteral("&Toolbars and Docking Windows"));
    // A toggle action belongs to its toolbar or dock and follows its visibility, so the check
    // marks stay right when a bar is closed by other means than this menu.
    toolbars->addAction(m_toolBar->toggleViewAction());
    toolbars->addAction(m_history->ToolBar()->toggleViewAction());
    toolbars->addAction(m_navigate->ToolBar()->toggleViewAction());
    toolbars->addAction(m_decoders->ToolBar()->toggleViewAction());
    toolbars->addAction(m_signalList->ToolBar()->toggleViewAction());
    toolbars->addAction(m_history->Dock()->toggleViewAction());
    toolbars->addAction(m_measure->Dock()->toggleViewAction());
    toolbars->addAction(m_decoded->Dock()->toggleViewAction());
    view->addAction(a.viewStatusBar);
    auto* help = new QMenu(QStringLiteral("&Help"), this);
    help->addAction(a.appAbout);

    auto* file128 = new QMenu(QStringLiteral("&File"), this);
    file128->addActions({a.fileNew, a.fileOpen, a.fileClose});
    file128->addSeparator();
    file128->addAction(a.filePrintSetup);
    file128->addSeparator();
    file128->addAction(a.appExit);
    // The View and Help menus are the same objects in both sets, so an entry added to either
    // appears in both. The frame is the parent of every menu, which keeps a set alive while it is
    // not on the menu bar.
    m_menu128 = {file128, view, help};

    auto* file130 = new QMenu(QStringLiteral("&File"), this);
    file130->addActions({a.fileNew, a.fileOpen, a.fileClose, a.fileSave, a.fileSaveAs});
    file130->addSeparator();
    file130->addAction(a.fileExport);
    file130->addSeparator();
    file130->addAction(a.recentPlaceholder);
    for (QAction* recent : a.recent)
        file130->addAction(recent);
    file130->addSeparator();
    file130->addAction(a.appExit);

    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->addActions({a.editUndo, a.editRedo});
    edit->addSeparator();
    edit->addActions({a.editCut, a.editCopy, a.editPaste});

    auto* trig = new QMenu(QStringLiteral("&Trig"), this);
    trig->addActions({a.trigRun, a.trigNow});

    auto* signalsMenu = new QMenu(QStringLiteral("&Signals"), this);
    signalsMenu->addActions({a.signalsAdd, a.signalsDelete, a.signalsExportTestbench,
                             a.signalsFreeze, a.signalsDuplicate});

    auto* window = new QMenu(QStringLiteral("&Window"), this);
    window->addAction(a.windowNew);
    // Connected before the loop below adds OnUpdateFrameMenu to the same signal. Qt calls slots in
    // the order of connection, so the Window menu's entries are updated first.
    connect(window, &QMenu::aboutToShow, this, &CMainFrame::UpdateWindowMenu);
    m_windowMenu = window;

    m_menu130 = {file130, edit, view, trig, signalsMenu, window, help};
    for (QMenu* menu : m_menu128 + m_menu130)
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::OnUpdateFrameMenu);

    // The bar starts with the smaller set, which has no save, edit, trigger or signal commands.
    for (QMenu* menu : m_menu128)
        menuBar()->addMenu(menu);
    // Comes last, when the File menu already holds the placeholder and the recent entries.
    UpdateRecentFileMenu();
}

void CMainFrame::CreateToolBar() {
    Actions& a = *m_a;
    m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
    // saveState and restoreState recognise a toolbar by its object name, so changing this name
    // would lose the place kept from an earlier session.
    m_toolBar->setObjectName(QStringLiteral("Standard"));
    m_toolBar->setIconSize(QSize(16, 15));
    for (QAction* action : {a.fileNew, a.fileOpen, a.fileSave, a.editCut, a.editCopy, a.editPaste,
                            a.trigRun, a.trigNow, a.appAbout}) {
        // The ink is taken from the toolbar, which is why the toolbar has to exist before its
        // icons are drawn. The icon size set above matches the 16 by 15 pictures, so they are not
        // scaled down.
        action->setIcon(ToolbarIcon(action->data().toInt(), IconInk(*m_toolBar)));
        // Menus show texts only, as the toolkit's menus do.
        action->setIconVisibleInMenu(false);
    }
    m_toolBar->addActions({a.fileNew, a.fileOpen, a.fileSave});
    m_toolBar->addSeparator();
    m_toolBar->addActions({a.editCut, a.editCopy, a.editPaste});
    m_toolBar->addSeparator();
    m_toolBar->addActions({a.trigRun, a.trigNow});
    m_toolBar->addSeparator();
    m_toolBar->addAction(a.appAbout);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    // The message pane; fly-by texts cover it while they are shown.
    auto* ready = new QLabel(QStringLiteral("Ready"));
    // The stretch of 1 gives this label the width that the permanent panes leave over.
    bar->addWidget(ready, 1);
    // A fly-by text is painted by the bar itself and hides the pane, so the bar says what it
    // shows to assistive technologies, as the other panes do.
    bar->setAccessibleName(QStringLiteral("Status"));
    bar->setAccessibleDescription(ready->text());
    // An empty text means that the message was cleared and the label is visible again, so the
    // description goes back to the label's text.
    connect(bar, &QStatusBar::messageChanged, bar, [bar, ready](const QString& text) {
        bar->setAccessibleDescription(text.isEmpty() ? ready->text() : text);
    });
    // Panes added beside the lock keys sit left of CAP.
    bar->addPermanentWidget(m_history->Pane());
    bar->addPermanentWidget(m_navigate->Pane());
    bar->addPermanentWidget(m_wcp->Pane());
    const char* const names[3] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        m_lockPanes[i] = new QLabel(QString::fromLatin1(names[i]));
        m_lockPanes[i]->setAccessibleName(QString::fromLatin1(names[i]));
        m_lockPanes[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Text and frame style are set first because the size hint covers both. The extra 8 pixels
        // are room around the name: a hint of 30 gives a minimum width of 38.
        m_lockPanes[i]->setMinimumWidth(m_lockPanes[i]->sizeHint().width() + 8);
        m_lockPanes[i]->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(m_lockPanes[i]);
    }
    // toggled carries the new check state straight into setVisible, and it also fires when code
    // changes the mark, so bar and mark stay together.
    connect(m_a->viewStatusBar, &QAction::toggled, bar, &QStatusBar::setVisible);
}
