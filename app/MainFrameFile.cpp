// The file commands of the main frame: new, open, save, save as, close, and the questions
// and messages around them. A failure says why and leaves documents and files as they were.
#include "app/ChildFrame.h"
#include "app/MainFrameActions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>

namespace {

// Carries the file commands from the menu actions to the documents and their child frames. Opening
// shows a frame already on the document or loads the file and creates one. Saving ends in DoSave,
// whether it starts from Save, Save As or the question asked before closing, and its false result
// travels back up so that a cancelled or failed save also stops the close. ConnectCommands does
// the wiring; it needs the actions and m_mdi to exist and should run once, because a second call
// would make each command act twice.
QString Filter() {
    return QString::fromLatin1(CMultiDocTemplate::kFilter);
}

} // namespace

// The returned pointer shares no ownership, so it is good only while something else holds the
// document. Null means the template made none, and then no frame is created either.
CKorvaneDoc* CMainFrame::OnFileNew() {
    std::shared_ptr<CKorvaneDoc> doc = m_template.OpenNewDocument();
    if (!doc)
        return nullptr;
    CreateChild(doc);
    return doc.get();
}

void CMainFrame::OnFileOpen() {
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Filter(), QStringLiteral("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenDocumentFile(dialog.selectedFiles().constFirst());
}

CKorvaneDoc* CMainFrame::OpenDocumentFile(const QString& path) {
    if (std::shared_ptr<CKorvaneDoc> open = m_template.FindDocument(path)) {
        // An open document is not loaded a second time. The search stops at the first frame, since
        // one document may have several.
        for (CChildFrame* child : Children()) {
            if (&child->GetDocument() == open.get()) {
                m_mdi->setActiveSubWindow(child);
                break;
            }
        }
        return open.get();
    }
    QString error;
    std::shared_ptr<CKorvaneDoc> doc = m_template.OpenDocumentFile(path, error);
    if (!doc) {
        QMessageBox::warning(this, QStringLiteral("Korvane"),
                             QStringLiteral("%1\n%2").arg(path, error));
        // A file that cannot be opened leaves the recent list, as it would on next use.
        m_recent.Remove(CMultiDocTemplate::CanonicalPath(path));
        UpdateRecentFileMenu();
        return nullptr;
    }
    // Lists the path the document itself holds, which may be spelled differently from the
    // argument.
    AddToRecentFileList(QString::fromStdString(doc->GetPathName()));
    CreateChild(doc);
    return doc.get();
}

// An empty path means ask for one. False covers both a cancelled dialog and a failed write, and in
// either case the document keeps its old path.
bool CMainFrame::DoSave(CKorvaneDoc& doc, const QString& path) {
    QString target = path;
    if (target.isEmpty()) {
        QFileDialog dialog(this, QStringLiteral("Save As"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(Filter());
        dialog.setDefaultSuffix(QString::fromLatin1(CMultiDocTemplate::kExtension).mid(1));
        const QString current = QString::fromStdString(doc.GetPathName());
        // A document not saved before has no path, so its title is proposed as the file name.
        dialog.selectFile(current.isEmpty() ? QString::fromStdString(doc.GetTitle()) : current);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        target = dialog.selectedFiles().constFirst();
    }
    std::string error;
    // The old file is replaced only by a complete new one, so a failure loses nothing.
    if (!doc.OnSaveDocument(target.toStdString(), error)) {
        QMessageBox::warning(this, QStringLiteral("Korvane"),
                             QStringLiteral("%1\n%2").arg(target, QString::fromStdString(error)));
        return false;
    }
    // Reached only after a successful write. After Save As the document belongs to the new file,
    // and the next plain Save goes there. The canonical form matches the one OpenDocumentFile uses
    // to remove recent entries.
    doc.SetPathName(CMultiDocTemplate::CanonicalPath(target).toStdString());
    AddToRecentFileList(QString::fromStdString(doc.GetPathName()));
    OnUpdateFrameMenu();
    return true;
}

// A document without a path passes an empty string on, which turns Save into Save As.
bool CMainFrame::DoFileSave(CKorvaneDoc& doc) {
    return DoSave(doc, QString::fromStdString(doc.GetPathName()));
}

// True means the caller may go on and lose the document: it was unmodified, was saved, or the user
// gave up the changes. Escape counts as Cancel.
bool CMainFrame::SaveModified(CKorvaneDoc& doc) {
    if (!doc.IsModified())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Korvane"),
        QStringLiteral("Save changes to %1?").arg(QString::fromStdString(doc.GetTitle())),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    // No skips the save. With Yes the save must succeed, so cancelling the Save As dialog of a new
    // document also returns false.
    return answer == QMessageBox::No || DoFileSave(doc);
}

bool CMainFrame::CloseDocument(CKorvaneDoc& doc) {
    if (!SaveModified(doc))
        return false;
    // Runs through all frames without a break, because each one on this document has to go. They
    // were given shared ownership, so the last delete may end the document: doc serves only for
    // its address here and should not be read afterwards.
    for (CChildFrame* child : Children())
        if (&child->GetDocument() == &doc)
            delete child;
    OnUpdateFrameMenu();
    return true;
}

void CMainFrame::ConnectCommands() {
    Actions& a = *m_a;
    connect(a.fileNew, &QAction::triggered, this, [this] { OnFileNew(); });
    connect(a.fileOpen, &QAction::triggered, this, &CMainFrame::OnFileOpen);
    // The active child is looked up when the command fires, not when it is wired; with no child
    // open nothing happens.
    connect(a.fileClose, &QAction::triggered, this, [this] {
        if (CChildFrame* child = ActiveChild())
            CloseDocument(child->GetDocument());
    });
    connect(a.fileSave, &QAction::triggered, this, [this] {
        if (CChildFrame* child = ActiveChild())
            DoFileSave(child->GetDocument());
    });
    // The empty path forces the dialog even when the document already has a file.
    connect(a.fileSaveAs, &QAction::triggered, this, [this] {
        if (CChildFrame* child = ActiveChild())
            DoSave(child->GetDocument(), QString());
    });
    // Each menu slot captures its own index. The list can be shorter than kSize, hence the bounds
    // test when the slot fires.
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        connect(a.recent[i], &QAction::triggered, this, [this, i] {
            if (i < m_recent.Files().size()) {
                const QString path = m_recent.Files()[i]; // the list may change meanwhile
                OpenDocumentFile(path);
            }
        });
    }
    // Exit goes through close(), so the window's close event is delivered and can still refuse.
    connect(a.appExit, &QAction::triggered, this, &QMainWindow::close);
    connect(a.fileExport, &QAction::triggered, this, &CMainFrame::OnExportText);
    connect(a.filePrint, &QAction::triggered, this, &CMainFrame::OnFilePrint);
    connect(a.filePrintSetup, &QAction::triggered, this, &CMainFrame::OnFilePrintSetup);
    connect(a.trigRun, &QAction::triggered, this, &CMainFrame::OnTrigRun);
    connect(a.trigNow, &QAction::triggered, this, &CMainFrame::OnTrigNow);
    connect(a.signalsAdd, &QAction::triggered, this, &CMainFrame::OnSignalsAdd);
    connect(a.signalsDelete, &QAction::triggered, this,
            [this] { OnSignalsCommand(&CKorvaneDoc::OnSignalsDeleteSelected); });
    connect(a.signalsFreeze, &QAction::triggered, this,
            [this] { OnSignalsCommand(&CKorvaneDoc::OnSignalsFreezeSelected); });
    connect(a.signalsDuplicate, &QAction::triggered, this,
            [this] { OnSignalsCommand(&CKorvaneDoc::OnSignalsDuplicateSelected); });
    connect(a.signalsExportTestbench, &QAction::triggered, this, &CMainFrame::OnExportTestbench);
    connect(a.windowNew, &QAction::triggered, this, [this] { OnWindowNew(); });
    connect(a.nextPane, &QAction::triggered, m_mdi, &QMdiArea::activateNextSubWindow);
    connect(a.prevPane, &QAction::triggered, m_mdi, &QMdiArea::activatePreviousSubWindow);
    connect(a.appAbout, &QAction::triggered, this, &CMainFrame::OnAppAbout);
}
