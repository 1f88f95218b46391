// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/MainFrame.h"

#include "app/KorvaneAppCore.h"
#include "gui/ChildFrame.h"
#include "gui/DecodedDataDock.h"
#include "gui/DecoderBar.h"
#include "gui/FindBar.h"
#include "gui/HistoryBar.h"
#include "gui/LinkStatus.h"
#include "gui/LockKeys.h"
#include "gui/MainFrameActions.h"
#include "gui/MeasureDock.h"
#include "gui/NavigateBar.h"
#include "gui/SignalListBar.h"
#include "gui/ViewKeys.h"
#include "gui/WcpWindow.h"
#include "view/KorvaneView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

// Builds the main window with its bars, docks and status bar, and keeps them in step with the
// active document frame. Bars and docks ask for the active view or document through callables
// given here, so switching frames needs no rewiring. Frame changes, document commands and user
// input all lead to OnUpdateFrameMenu, which brings menus, captions and bars up to date from the
// current state. CreateChild connects each new view to the bars, so these must exist before the
// first document opens; some bars are also built from earlier ones, which fixes their order here.
CMainFrame::CMainFrame(CKorvaneAppCore& app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_docs(*this), m_mdi(std::make_unique<QMdiArea>(this)) {
    setWindowTitle(QStringLiteral("Korvane"));
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(true);
    m_mdi->setTabsMovable(true);
    m_mdi->setDocumentMode(true);
    setCentralWidget(m_mdi.get());
    setAcceptDrops(true);

    CreateActions();
    CreateToolBar();
    // Decoders and Navigate beside the standard toolbar, whose row has room for every command
    // of both; History's wide text buttons take the row below.
    m_decoders = new CDecoderBar(this, [this]() -> std::shared_ptr<CKorvaneDoc> {
        CChildFrame* child = ActiveChild();
        return child != nullptr ? child->Document() : nullptr;
    });
    addToolBar(m_decoders->ToolBar());
    connect(m_decoders, &CDecoderBar::message, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    m_navigate = new CNavigateBar(this, [this] { return ActiveView(); });
    // Snapping is one setting for all views: a change goes to each open frame here, and
    // CreateChild hands the current value to frames made later.
    connect(m_navigate, &CNavigateBar::snapToEdgesChanged, this, [this](bool on) {
        for (CChildFrame* child : Children())
            child->GetActiveView()->SetSnapToEdges(on);
    });
    addToolBar(m_navigate->ToolBar());
    // Takes the Navigate toolbar, so it can only be made after that bar; the control window's
    // action joins the same toolbar below.
    m_viewKeys = new CViewKeys(this, m_navigate->ToolBar(), [this] { return ActiveView(); });
    m_wcp = new CWcpWindow(*this, m_app);
    m_navigate->ToolBar()->addAction(m_wcp->GotoDeclarationAction());
    m_history = new CHistoryBar(
        this, m_app.m_link,
        [this]() -> std::shared_ptr<CKorvaneDoc> {
            CChildFrame* child = ActiveChild();
            return child != nullptr ? child->Document() : nullptr;
        },
        [this] { return ActiveView(); });
    // A row of its own: the standard toolbar stays as it is, and no command hides behind the
    // overflow arrow.
    addToolBarBreak();
    addToolBar(m_history->ToolBar());
    m_signalList = new CSignalListBar(this, [this] { return ActiveView(); });
    addToolBar(m_signalList->ToolBar());
    addDockWidget(Qt::RightDockWidgetArea, m_history->Dock());
    m_measure = new CMeasureDock(this, [this] { return ActiveView(); });
    m_decoded = new CDecodedDataDock(this, [this] { return ActiveView(); });
    // Both under the documents, side by side: the traces keep the window's width, and the
    // tables have room for their columns.
    addDockWidget(Qt::BottomDockWidgetArea, m_decoded->Dock());
    addDockWidget(Qt::BottomDockWidgetArea, m_measure->Dock());
    splitDockWidget(m_decoded->Dock(), m_measure->Dock(), Qt::Horizontal);
    for (QDockWidget* dock : {m_decoded->Dock(), m_measure->Dock()})
        connect(dock, &QDockWidget::visibilityChanged, this, [this, dock](bool visible) {
            if (visible)
                LeaveTheDocumentsRoom(dock);
        });
    connect(m_decoders, &CDecoderBar::decoded, m_decoded, &CDecodedDataDock::Refresh);
    connect(m_history, &CHistoryBar::message, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    // The find strip opens under the documents, above the status bar.
    addToolBar(Qt::BottomToolBarArea, m_navigate->FindBar());
    connect(m_navigate, &CNavigateBar::message, this, [this](const QString& text) {
        if (text.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text);
    });
    CreateMenus();
    CreateStatusBar();
    m_linkStatus = new CLinkStatus(*statusBar(), m_app.m_link);
    ConnectCommands();

    connect(m_mdi.get(), &QMdiArea::subWindowActivated, this, &CMainFrame::OnUpdateFrameMenu);
    // The toolkit's idle update: check marks follow the engine's flags and the panes the lock
    // keys, once the input that may have changed them has been handled. Nothing runs while the
    // user does nothing.
    qApp->installEventFilter(this);
    // No event has asked for an update yet, so the first states are set directly.
    OnUpdateFrameMenu();
    OnLockKeys();
    resize(1000, 700);
}

// Watches the whole application because the filter sits on the application object. It only takes
// note of the event and passes it on, so the receiver still handles it.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ApplicationStateChange:
        // A burst of events shares one update. The zero timer fires from the event loop, after the
        // current event has reached its receiver, so the update sees what that event changed.
        if (!m_idlePending) {
            m_idlePending = true;
            QTimer::singleShot(0, this, [this] {
                m_idlePending = false;
                OnUpdateFrameMenu();
                OnLockKeys();
            });
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The area is also a Qt child of this window. Members are destroyed before the base class deletes
// its children, and the area leaves the child list as it goes, so it is deleted once.
CMainFrame::~CMainFrame() = default;

// Returns a copy in creation order, not in tab order, which the user can change. Callers may
// therefore delete frames while they walk it.
std::vector<CChildFrame*> CMainFrame::Children() const {
    std::vector<CChildFrame*> children;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<CChildFrame*>(w))
            children.push_back(child);
    return children;
}

std::vector<CKorvaneDoc*> CMainFrame::OpenDocuments() const {
    std::vector<CKorvaneDoc*> docs;
    for (CChildFrame* child : Children()) {
        CKorvaneDoc* doc = &child->GetDocument();
        // Several frames can show one document; only the first of them adds it, which gives the
        // order of first frames.
        if (std::find(docs.begin(), docs.end(), doc) == docs.end())
            docs.push_back(doc);
    }
    return docs;
}

CChildFrame* CMainFrame::ActiveChild() const {
    // The current frame stays known while another top-level window has the focus.
    if (auto* child = qobject_cast<CChildFrame*>(m_mdi->currentSubWindow()))
        return child;
    // With no current frame the newest one stands in, so the result is null only when no document
    // frame is open.
    std::vector<CChildFrame*> children = Children();
    return children.empty() ? nullptr : children.back();
}

CKorvaneView* CMainFrame::ActiveView() const {
    CChildFrame* child = ActiveChild();
    return child != nullptr ? child->GetActiveView() : nullptr;
}

// Makes a frame on doc, which may already have others. The area takes ownership of the frame, and
// the frame asks the document manager through the callable before it closes. The view is connected
// and given the snap setting before it is announced and activated, so the bars follow it from the
// start.
CChildFrame* CMainFrame::CreateChild(const std::shared_ptr<CKorvaneDoc>& doc) {
    auto* child = new CChildFrame(doc, &m_app.m_link, [this](CChildFrame& frame) {
        return m_docs.CanCloseFrame(frame.GetDocument());
    });
    m_mdi->addSubWindow(child);
    // Every command done, undone or redone in the document renames Undo and Redo, and the bars
    // show what it changed (the period, the decoders).
    doc->SetHistoryListener([this] { OnUpdateFrameMenu(); });
    connect(child->GetActiveView(), &CKorvaneView::captureSkipped, this, [this](int number) {
        statusBar()->showMessage(
            tr("Capture %1 skipped: not enough memory for its values").arg(number));
    });
    // The markers' pane follows the view's markers and the captures it takes.
    connect(child->GetActiveView(), &CKorvaneView::markersChanged, m_navigate,
            &CNavigateBar::Refresh);
    connect(child->GetActiveView(), &CKorvaneView::captureTaken, m_navigate,
            &CNavigateBar::Refresh);
    m_viewKeys->AttachView(*child->GetActiveView());
    connect(child->GetActiveView(), &CKorvaneView::markersChanged, m_viewKeys, &CViewKeys::Refresh);
    child->GetActiveView()->SetSnapToEdges(m_navigate->SnapToEdges());
    connect(child->GetActiveView(), &CKorvaneView::markersChanged, m_measure,
            &CMeasureDock::Refresh);
    connect(child->GetActiveView(), &CKorvaneView::captureTaken, m_measure, &CMeasureDock::Refresh);
    // Queued because the signal comes from within the frame's destruction; by the time the update
    // runs, the frame has left the area and is no longer counted among the children.
    connect(child, &QObject::destroyed, this, &CMainFrame::OnUpdateFrameMenu, Qt::QueuedConnection);
    emit viewCreated(child->GetActiveView());
    // Tabbed frames fill the area; the tab bar switches between them.
    child->showMaximized();
    m_mdi->setActiveSubWindow(child);
    OnUpdateFrameMenu();
    return child;
}

CChildFrame* CMainFrame::OnWindowNew() {
    CChildFrame* active = ActiveChild();
    if (active == nullptr)
        return nullptr;
    // Passes on the shared pointer, so both frames show the same document rather than a copy.
    return CreateChild(active->Document());
}

// Safe to call as often as wanted, since it derives everything from the current state. The bars
// are refreshed after the captions, and a bar that has not been made yet is skipped.
void CMainFrame::OnUpdateFrameMenu() {
    Actions& a = *m_a;
    CChildFrame* active = ActiveChild();
    const bool hasDoc = active != nullptr;
    // The menu bar is refilled only when the window goes from no document to some or back. This
    // method runs after nearly every input, and refilling each time would disturb an open menu.
    if (hasDoc != m_documentMenuShown) {
        m_documentMenuShown = hasDoc;
        menuBar()->clear();
        for (QMenu* menu : hasDoc ? m_menu130 : m_menu128)
            menuBar()->addMenu(menu);
    }
    for (QAction* action :
         {a.fileClose, a.fileSave, a.fileSaveAs, a.fileExport, a.filePrint, a.signalsAdd,
          a.signalsDelete, a.signalsExportTestbench, a.signalsFreeze, a.signalsDuplicate,
          a.windowNew, a.nextPane, a.prevPane})
        action->setEnabled(hasDoc);
    a.trigRun->setChecked(m_app.IsRunChecked());
    UpdateUndoActions();
    UpdateCaptions();
    if (m_history != nullptr)
        m_history->Refresh();
    if (m_navigate != nullptr)
        m_navigate->Refresh();
    if (m_viewKeys != nullptr)
        m_viewKeys->Refresh();
    if (m_signalList != nullptr)
        m_signalList->Refresh();
    if (m_decoders != nullptr)
        m_decoders->Refresh();
    if (m_measure != nullptr)
        m_measure->Refresh();
    if (m_decoded != nullptr)
        m_decoded->Refresh();
}

void CMainFrame::UpdateCaptions() {
    // Frames of one document are numbered "Title:1", "Title:2" when there are several.
    std::vector<CChildFrame*> children = Children();
    for (CChildFrame* child : children) {
        // Counts the frames on the same document and notes this frame's place among them. With
        // frames on A, B and A in creation order, the first gets count 2 and index 1, the last
        // count 2 and index 2, so the titles are "A:1", "B" and "A:2".
        int count = 0, index = 0;
        for (CChildFrame* other : children) {
            if (&other->GetDocument() != &child->GetDocument())
                continue;
            ++count;
            if (other == child)
                index = count;
        }
        QString title = QString::fromStdString(child->GetDocument().GetTitle());
        if (count > 1)
            title += QStringLiteral(":%1").arg(index);
        // Set only when it differs, so the frequent updates do not send title changes that change
        // nothing.
        if (child->windowTitle() != title)
            child->setWindowTitle(title);
    }
    // Reads the frame's own title, so it has to follow the loop that numbers the frames.
    CChildFrame* active = ActiveChild();
    const QString caption = active != nullptr ? active->windowTitle() + QStringLiteral(" - Korvane")
                                              : QStringLiteral("Korvane");
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void CMainFrame::UpdateWindowMenu() {
    // Rebuilt from nothing, so entries for closed frames go and the numbers start at 1 again.
    m_windowMenu->clear();
    m_windowMenu->addAction(m_a->windowNew);
    std::vector<CChildFrame*> children = Children();
    if (children.empty())
        return;
    m_windowMenu->addSeparator();
    CChildFrame* active = ActiveChild();
    int n = 0;
    for (CChildFrame* child : children) {
        // The ampersand makes the first digit the entry's keyboard shortcut within the menu; from
        // the tenth frame on, that digit is shared with the first.
        QAction* item =
            m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(child->windowTitle()),
                                    [this, child] { m_mdi->setActiveSubWindow(child); });
        item->setCheckable(true);
        item->setChecked(child == active);
    }
}

void CMainFrame::UpdateRecentFileMenu() {
    Actions& a = *m_a;
    const QStringList& files = m_docs.RecentFiles().Files();
    a.recentPlaceholder->setVisible(files.isEmpty());
    a.recentPlaceholder->setEnabled(false);
    // The entries are a fixed set of actions that are shown or hidden, not created. With 2 recent
    // files, slots 0 and 1 read "&1 ..." and "&2 ...", and the rest are hidden.
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        const bool used = i < files.size();
        a.recent[i]->setVisible(used);
        // Unused slots keep their old text, since files has no element at that index.
        if (used)
            a.recent[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
    }
}

// A pane is enabled while its key is on. When the display does not tell, all three appear off.
void CMainFrame::OnLockKeys() {
    std::optional<std::array<bool, 3>> states = LockKeyStates();
    for (int i = 0; i < 3; ++i)
        m_lockPanes[i]->setEnabled(states.has_value() && (*states)[i]);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Asked before any frame is deleted, so a cancelled question leaves the window and all its
    // documents as they were.
    if (!m_docs.SaveAllModified()) {
        event->ignore();
        return;
    }
    // Every question is answered: the frames close without asking again.
    for (CChildFrame* child : Children())
        delete child;
    // Saved while the window is still visible. Accepting the event hides it, and ExitInstance
    // saves the placement only for a visible window, so this one is kept.
    SavePlacement();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted here. Any URL is let in at this point;
    // dropEvent picks out the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // Each local file is opened in turn, and one that cannot be opened does not stop the others.
    // URLs that are not local files are passed over.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            OpenDocumentFile(url.toLocalFile());
    event->acceptProposedAction();
}
