// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame's side of the file commands: it hands them to its document manager and
// lends it the frames that show the documents.
#include "gui/ChildFrame.h"
#include "gui/DecoderBar.h"
#include "gui/MainFrameActions.h"
#include "view/KorvaneView.h"

#include <QMdiArea>

// Passes the file commands on to m_docs and carries out what is asked of the frames in return:
// creating, activating, counting and destroying them, and reading or restoring their markers,
// scroll position and zoom. A document may be shown by several frames, which are matched by
// comparing the address of their document, so the order of Children() decides which one is chosen.
// ConnectCommands ties the actions to these methods and to the handlers for the other commands; it
// needs m_a and m_mdi to exist.
CKorvaneDoc* CMainFrame::OnFileNew() {
    return m_docs.OnFileNew();
}

void CMainFrame::OnFileOpen() {
    m_docs.OnFileOpen();
}

CKorvaneDoc* CMainFrame::OpenDocumentFile(const QString& path) {
    return m_docs.OpenDocumentFile(path);
}

bool CMainFrame::DoSave(CKorvaneDoc& doc, const QString& path) {
    return m_docs.DoSave(doc, path);
}

bool CMainFrame::DoFileSave(CKorvaneDoc& doc) {
    return m_docs.DoFileSave(doc);
}

bool CMainFrame::SaveModified(CKorvaneDoc& doc) {
    return m_docs.SaveModified(doc);
}

bool CMainFrame::CloseDocument(CKorvaneDoc& doc) {
    return m_docs.CloseDocument(doc);
}

void CMainFrame::CreateFrame(const std::shared_ptr<CKorvaneDoc>& doc) {
    CreateChild(doc);
}

// With several frames on the document the first in Children() is activated; with none, nothing
// happens.
void CMainFrame::ActivateFrame(const CKorvaneDoc& doc) {
    for (CChildFrame* child : Children()) {
        if (&child->GetDocument() == &doc) {
            m_mdi->setActiveSubWindow(child);
            return;
        }
    }
}

// Returns false and leaves place untouched when no frame shows the document or the chosen frame
// has no active view.
bool CMainFrame::DocPlaceOf(const CKorvaneDoc& doc, DocPlace& place) {
    // The active frame's view when it shows the document, otherwise its oldest frame's.
    CChildFrame* frame = ActiveChild();
    if (frame == nullptr || &frame->GetDocument() != &doc) {
        // Drops an active frame that shows another document. Otherwise it would survive a search
        // that finds nothing, and its markers would be reported for the wrong document.
        frame = nullptr;
        for (CChildFrame* child : Children()) {
            if (&child->GetDocument() == &doc) {
                frame = child;
                break;
            }
        }
    }
    const CKorvaneView* view = frame != nullptr ? frame->GetActiveView() : nullptr;
    if (view == nullptr)
        return false;
    place = DocPlace{view->Marker1(), view->Marker2(), view->FirstSample(), view->Zoom()};
    return true;
}

// The caller has only a reference while SetDecoders is given a shared pointer, so the owning
// pointer is found by address among the open documents. A document not in that list is ignored.
void CMainFrame::ShowDocDecoders(const CKorvaneDoc& doc, const std::vector<std::string>& stacks) {
    for (const std::shared_ptr<CKorvaneDoc>& open : m_docs.DocTemplate().Documents())
        if (open.get() == &doc)
            m_decoders->SetDecoders(open, stacks);
}

void CMainFrame::ShowDocPlace(const CKorvaneDoc& doc, const DocPlace& place) {
    // The frame just made for the document is its newest.
    const std::vector<CChildFrame*> children = Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (&(*it)->GetDocument() != &doc)
            continue;
        if (CKorvaneView* view = (*it)->GetActiveView()) {
            // Zoom comes before the scroll, so that any shift of the first sample caused by
            // zooming is overwritten by the position being restored.
            view->SetZoom(place.zoom);
            view->ScrollToSample(place.firstSample);
            view->SetMarker1(place.marker1);
            view->SetMarker2(place.marker2);
        }
        // Stops at the newest frame even if it has no view, so older frames of the same document
        // keep their own place.
        return;
    }
}

int CMainFrame::CountFrames(const CKorvaneDoc& doc) const {
    int frames = 0;
    for (CChildFrame* child : Children())
        if (&child->GetDocument() == &doc)
            ++frames;
    return frames;
}

// Plain deletion sends no close event, so any question about unsaved changes must be settled
// before this call. The caller must not use doc afterwards unless it holds the document itself.
void CMainFrame::DestroyFrames(const CKorvaneDoc& doc) {
    // The document ends with its last frame: only its address is compared from then on.
    for (CChildFrame* child : Children())
        if (&child->GetDocument() == &doc)
            delete child;
}

void CMainFrame::ConnectCommands() {
    Actions& a = *m_a;
    connect(a.fileNew, &QAction::triggered, this, [this] { OnFileNew(); });
    connect(a.fileOpen, &QAction::triggered, this, &CMainFrame::OnFileOpen);
    // The active child is looked up when the command fires, not when it is connected, and the
    // command does nothing when there is none.
    connect(a.fileClose, &QAction::triggered, this, [this] {
        if (CChildFrame* child = ActiveChild())
            CloseDocument(child->GetDocument());
    });
    connect(a.fileSave, &QAction::triggered, this, [this] {
        if (CChildFrame* child = ActiveChild())
            DoFileSave(child->GetDocument());
    });
    connect(a.fileSaveAs, &QAction::triggered, this, [this] {
        if (CChildFrame* child = ActiveChild())
            DoSave(child->GetDocument(), QString());
    });
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        // The index is captured by value, which gives each entry its own number; a reference to i
        // would dangle once the loop ends. The placeholder entry gets no handler here.
        connect(a.recent[i], &QAction::triggered, this, [this, i] { m_docs.OpenRecentFile(i); });
    }
    // Leaving goes through close, so the window's close event is handled just as when the user
    // closes the window.
    connect(a.appExit, &QAction::triggered, this, &QMainWindow::close);
    connect(a.fileExport, &QAction::triggered, this, &CMainFrame::OnExportText);
    connect(a.filePrint, &QAction::triggered, this, &CMainFrame::OnFilePrint);
    connect(a.filePrintSetup, &QAction::triggered, this, &CMainFrame::OnFilePrintSetup);
    connect(a.trigRun, &QAction::triggered, this, &CMainFrame::OnTrigRun);
    connect(a.trigNow, &QAction::triggered, this, &CMainFrame::OnTrigNow);
    connect(a.editUndo, &QAction::triggered, this, &CMainFrame::OnEditUndo);
    connect(a.editRedo, &QAction::triggered, this, &CMainFrame::OnEditRedo);
    connect(a.signalsAdd, &QAction::triggered, this, &CMainFrame::OnSignalsAdd);
    connect(a.signalsDelete, &QAction::triggered, this,
            [this] { OnSignalsCommand(&CKorvaneDoc::OnSignalsDeleteSelected); });
    connect(a.signalsFreeze, &QAction::triggered, this,
            [this] { OnSignalsCommand(&CKorvaneDoc::OnSignalsFreezeSelected); });
    connect(a.signalsDuplicate, &QAction::triggered, this,
            [this] { OnSignalsCommand(&CKorvaneDoc::OnSignalsDuplicateSelected); });
    connect(a.signalsExportTestbench, &QAction::triggered, this, &CMainFrame::OnExportTestbench);
    connect(a.windowNew, &QAction::triggered, this, [this] { OnWindowNew(); });
    // These two go straight to the MDI area, which must therefore exist before the commands are
    // connected.
    connect(a.nextPane, &QAction::triggered, m_mdi.get(), &QMdiArea::activateNextSubWindow);
    connect(a.prevPane, &QAction::triggered, m_mdi.get(), &QMdiArea::activatePreviousSubWindow);
    connect(a.appAbout, &QAction::triggered, this, &CMainFrame::OnAppAbout);
}
