// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WcpWindow.h"

#include "gui/StatusPane.h"

#include "app/KorvaneAppCore.h"
#include "gui/MainFrame.h"
#include "model/KorvaneDoc.h"
#include "view/KorvaneView.h"
#include "wcp/WcpServer.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Turns a control client's requests into calls on the frame, the core and the active view, and
// sends news back through the server. Requests arrive as the IWcpFrontEnd overrides, and those
// that act on a view ask ActiveView() anew each time, so they follow the user from window to
// window and do nothing without one. News starts in the signal handlers that Watch connects to a
// view. Two members tie the directions together: m_shown counts captures for CaptureSerial to
// report, and m_remoteMarker keeps a marker the client set from being echoed.
CWcpWindow::CWcpWindow(CMainFrame& frame, CKorvaneAppCore& core)
    : QObject(&frame), m_frame(frame), m_core(core), m_server(std::make_unique<CWcpServer>(*this)) {
    m_pane = new QLabel;
    m_pane->setAccessibleName(QStringLiteral("WCP"));
    m_pane->setVisible(false);
    m_gotoDeclaration = new QAction(QStringLiteral("Go to Declaration"), &frame);
    m_gotoDeclaration->setShortcut(QKeySequence(Qt::Key_F12));
    m_gotoDeclaration->setToolTip(QStringLiteral("Go to Declaration (F12)"));
    m_gotoDeclaration->setStatusTip(
        QStringLiteral("Shows the selected signal's declaration in the connected editor"));
    m_gotoDeclaration->setEnabled(false);
    connect(m_gotoDeclaration, &QAction::triggered, this, [this] {
        CKorvaneDoc* doc = Document();
        if (doc == nullptr || doc->Signals().empty())
            return;
        // The first signal stands in when none is selected; the check above keeps front() off an
        // empty list. Of several selected signals the first in document order wins.
        const CSignal* chosen = doc->Signals().front().get();
        for (const auto& s : doc->Signals())
            if (s->m_selected) {
                chosen = s.get();
                break;
            }
        m_server->GotoDeclaration(QString::fromStdU16String(chosen->m_name).toStdString());
    });
    connect(m_server.get(), &CWcpServer::connectionChanged, this, &CWcpWindow::UpdatePane);
    connect(m_server.get(), &CWcpServer::notice, this,
            [this](const QString& text) { m_frame.statusBar()->showMessage(text); });
    // Only views created after this connection are watched, so this object has to exist before the
    // first view does.
    connect(&frame, &CMainFrame::viewCreated, this, &CWcpWindow::Watch);
    // The client's greeting names the events it wants, after the connection is made.
    connect(m_server.get(), &CWcpServer::clientGreeted, this,
            [this] { m_gotoDeclaration->setEnabled(m_server->ClientWants("goto_declaration")); });
}

// Defined here, where CWcpServer is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
CWcpWindow::~CWcpWindow() = default;

bool CWcpWindow::Listen(uint16_t port, std::string& error) {
    if (!m_server->Listen(port, error))
        return false;
    std::printf("WCP listening on 127.0.0.1:%u\n", unsigned(m_server->Port()));
    // Standard output to a pipe is buffered in blocks; without the flush a program waiting for
    // this line would not see it yet.
    std::fflush(stdout);
    return true;
}

void CWcpWindow::Initiate(uint16_t port) {
    m_server->Initiate(port);
}

void CWcpWindow::UpdatePane(bool connected) {
    const QString text = connected ? QStringLiteral("WCP: connected") : QString();
    SetPaneText(*m_pane, text);
    m_pane->setVisible(connected);
    m_gotoDeclaration->setEnabled(m_server->ClientWants("goto_declaration"));
}

void CWcpWindow::Watch(CKorvaneView* view) {
    connect(view, &CKorvaneView::captureTaken, this, [this, view] {
        // Kept with the document's own handle: a later document may have the same address.
        Shown& shown = m_shown[&view->GetDocument()];
        // An expired handle locks to null and so never matches: after five captures of a closed
        // document, a new one at its address starts at 1, not 6.
        if (shown.doc.lock() != view->Document()) {
            shown.doc = view->Document();
            shown.count = 0;
        }
        ++shown.count;
        // A background view's capture is counted above but not announced.
        if (m_frame.ActiveView() == view)
            m_server->CaptureShown();
    });
    connect(view, &CKorvaneView::markersChanged, this, [this, view] {
        if (!m_remoteMarker && m_frame.ActiveView() == view && view->Marker1() >= 0)
            m_server->CursorMoved(view->Marker1());
    });
}

CKorvaneDoc* CWcpWindow::Document() {
    CKorvaneView* view = m_frame.ActiveView();
    return view != nullptr ? &view->GetDocument() : nullptr;
}

void CWcpWindow::DocumentChanged(CKorvaneDoc& doc) {
    // The command marked the document and told its views already.
    doc.UpdateAllViews();
    m_frame.OnUpdateFrameMenu();
}

int32_t CWcpWindow::Marker(int which) const {
    const CKorvaneView* view = m_frame.ActiveView();
    if (view == nullptr)
        return -1;
    return which == 1 ? view->Marker1() : view->Marker2();
}

void CWcpWindow::SetMarker(int which, int32_t sample) {
    if (CKorvaneView* view = m_frame.ActiveView()) {
        // The flag works only for a markersChanged emitted inside the setter and handled directly;
        // a queued connection in Watch would run after the reset and send the marker back.
        m_remoteMarker = true;
        if (which == 1)
            view->SetMarker1(sample);
        else
            view->SetMarker2(sample);
        m_remoteMarker = false;
    }
}

void CWcpWindow::CentreSample(int32_t sample) {
    if (CKorvaneView* view = m_frame.ActiveView())
        view->CentreSample(sample);
}

void CWcpWindow::ShowRange(int32_t first, int32_t last) {
    CKorvaneView* view = m_frame.ActiveView();
    if (view == nullptr)
        return;
    // The traces start right of the name column, 100 pixels wide.
    const int32_t width = std::max(1, view->width() - 100);
    // Pixels per sample, with both ends included: samples 100 to 199 in a view 900 wide give 800 /
    // 100 = 8. The lower limits of 1 keep a narrow view or a reversed range from making the zoom
    // zero, negative or a division by zero.
    view->SetZoom(double(width) / double(std::max(1, last - first + 1)));
    view->ScrollToSample(first);
}

void CWcpWindow::ZoomToFit() {
    if (CKorvaneView* view = m_frame.ActiveView())
        view->ZoomToFit();
}

void CWcpWindow::FocusSignal(CSignal& signal) {
    CKorvaneView* view = m_frame.ActiveView();
    if (view == nullptr)
        return;
    CKorvaneDoc& doc = view->GetDocument();
    // Selection goes by address, so a signal of another document would leave nothing selected
    // here.
    for (const auto& s : doc.Signals())
        s->m_selected = s.get() == &signal;
    doc.SelectionChanged();
    doc.UpdateAllViews();
    // Rows above the view scroll down to it, rows below up to it.
    const CRect rect = view->NameRect(signal);
    // ScrollY falls as the rows move up, and the new value puts the row's top at 55. With ScrollY
    // -200 and top -30 it becomes -115, which moves the row down by 85.
    if (rect.top < 0 || rect.bottom > view->height())
        view->ScrollRows(view->ScrollY() - rect.top + 55);
}

bool CWcpWindow::Load(const std::string& path, std::string& error) {
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists()) {
        error = "no such file: " + path;
        return false;
    }
    if (!info.isFile()) {
        error = "not a document file: " + path;
        return false;
    }
    // Read once here, so that a file that cannot be read is answered with the reason instead
    // of a message box nobody at the client sees.
    CKorvaneDoc probe;
    if (!probe.OnOpenDocument(path, error))
        return false;
    if (m_frame.OpenDocumentFile(file) == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    return true;
}

bool CWcpWindow::Reload(std::string& error) {
    CKorvaneDoc* doc = Document();
    if (doc == nullptr || doc->GetPathName().empty()) {
        error = "the active document has no file to read again";
        return false;
    }
    CKorvaneDoc fresh;
    // Read into a separate document first, so that a failed read leaves the open one as it was.
    if (!fresh.OnOpenDocument(doc->GetPathName(), error))
        return false;
    // The signals change; the view's place, the period and the decoders stay.
    doc->ReplaceSignals(std::move(fresh));
    doc->UpdateAllViews();
    m_frame.OnUpdateFrameMenu();
    return true;
}

bool CWcpWindow::Shutdown(std::string& error) {
    // One modified document refuses the whole request, before anything is closed.
    for (CKorvaneDoc* doc : m_frame.OpenDocuments())
        if (doc->IsModified()) {
            error = "\"" + doc->GetTitle() + "\" has unsaved changes; save it or close it first";
            return false;
        }
    // After the answer has gone out: File > Exit, which finds nothing to ask about.
    QTimer::singleShot(0, &m_frame, &QWidget::close);
    return true;
}

bool CWcpWindow::Save(CKorvaneDoc& doc, const std::string& path, std::string& error) {
    const QString target = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    for (CKorvaneDoc* other : m_frame.OpenDocuments()) {
        if (other == &doc || other->GetPathName().empty() || !other->IsModified())
            continue;
        const QFileInfo open(QString::fromStdString(other->GetPathName()));
        // The absolute paths also match files not on disk yet; the canonical ones catch a link to
        // the same file. A missing file's canonical path is empty, so without exists() two missing
        // files would count as one.
        if (open.absoluteFilePath() == target ||
            (open.exists() && open.canonicalFilePath() == QFileInfo(target).canonicalFilePath())) {
            error = path + " is open with unsaved changes in another window";
            return false;
        }
    }
    if (!m_frame.DoSave(doc, target)) {
        error = "cannot save " + path;
        return false;
    }
    return true;
}

void CWcpWindow::SetRun(bool on) {
    // OnTrigRun takes no state, so it is called only when the present one differs; asking twice
    // for the same state changes nothing.
    if (m_core.IsRunChecked() != on)
        m_core.OnTrigRun();
    m_frame.OnUpdateFrameMenu();
}

void CWcpWindow::TrigNow() {
    m_core.OnTrigNow();
}

uint64_t CWcpWindow::CaptureSerial(const CKorvaneDoc& doc) const {
    const auto it = m_shown.find(&doc);
    // The same handle test as in Watch: a count left by a closed document at this address reads as
    // 0.
    return it != m_shown.end() && it->second.doc.lock().get() == &doc ? it->second.count : 0;
}
