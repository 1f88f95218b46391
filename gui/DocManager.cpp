// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DocManager.h"

#include "exchange/SrSession.h"
#include "model/AnnotationTrack.h"
#include "model/KorvaneDoc.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// Carries out the commands that make, open, save and close documents. Opening goes through the
// template, which reads the file and registers the document, then to the sidecar beside it, whose
// sample period, place and decoder stacks are handed on. Saving goes the other way: the document
// first, then a sidecar built from the one remembered in m_sidecars. The template and m_sidecars
// hold weak pointers, so a document lives only while others, such as its frames, share it.
QString Filter() {
    return QString::fromLatin1(CMultiDocTemplate::kFilter);
}

} // namespace

CDocManager::CDocManager(IDocFrameHost& host) : m_host(host) {
    m_recent.ReadList();
}

CKorvaneDoc* CDocManager::OnFileNew() {
    std::shared_ptr<CKorvaneDoc> doc = m_template.OpenNewDocument();
    if (!doc)
        return nullptr;
    m_host.CreateFrame(doc);
    return doc.get();
}

void CDocManager::OnFileOpen() {
    QFileDialog dialog(m_host.DialogParent(), QStringLiteral("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {Filter(), QStringLiteral("sigrok session (*.sr)"), QStringLiteral("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenDocumentFile(dialog.selectedFiles().constFirst());
}

// Session files turn off before the search for an open document, so opening one twice gives two
// new documents, where a document file's second opening only brings its frame forward.
CKorvaneDoc* CDocManager::OpenDocumentFile(const QString& path) {
    if (IsSrSessionPath(path.toStdString()))
        return OpenSession(path);
    if (std::shared_ptr<CKorvaneDoc> open = m_template.FindDocument(path)) {
        m_host.ActivateFrame(*open);
        return open.get();
    }
    QString error;
    std::shared_ptr<CKorvaneDoc> doc = m_template.OpenDocumentFile(path, error);
    if (!doc) {
        QMessageBox::warning(m_host.DialogParent(), QStringLiteral("Korvane"),
                             QStringLiteral("%1\n%2").arg(path, error));
        // A file that cannot be opened leaves the recent list, as it would on next use.
        m_recent.Remove(CMultiDocTemplate::CanonicalPath(path));
        m_host.OnRecentFilesChanged();
        return nullptr;
    }
    AddToRecentFileList(QString::fromStdString(doc->GetPathName()));
    // The file beside it: a missing one says nothing, one that cannot be used is passed over
    // with a word in the status bar; the document opens either way.
    DocSidecar sidecar;
    std::string message;
    const bool read = ReadSidecar(doc->GetPathName(), sidecar, message);
    doc->SetSamplePeriod(sidecar.samplePeriodSeconds);
    // Entries of closed documents go first, as their weak pointers have expired; the entry added
    // next is what a later DoSave starts from.
    std::erase_if(m_sidecars, [](const auto& entry) { return entry.first.expired(); });
    m_sidecars.emplace_back(doc, sidecar);
    m_host.CreateFrame(doc);
    // The place and the decoder stacks are for a frame to show, so both calls come after
    // CreateFrame.
    if (read && sidecar.place)
        m_host.ShowDocPlace(*doc, *sidecar.place);
    if (read && sidecar.decoders && !sidecar.decoders->empty())
        m_host.ShowDocDecoders(*doc, *sidecar.decoders);
    if (!message.empty())
        m_host.ShowStatusMessage(QString::fromStdString(message));
    return doc.get();
}

CKorvaneDoc* CDocManager::OpenSession(const QString& path) {
    // Another tool's file becomes a new document: a save writes a document file of its own,
    // never over the session file.
    auto doc = std::make_shared<CKorvaneDoc>();
    std::string note, error;
    if (!ReadSrSession(path.toStdString(), *doc, note, error)) {
        QMessageBox::warning(m_host.DialogParent(), QStringLiteral("Korvane"),
                             QString::fromStdString(error));
        return nullptr;
    }
    m_template.AdoptNewDocument(doc);
    m_host.CreateFrame(doc);
    if (!note.empty())
        m_host.ShowStatusMessage(QString::fromStdString(note));
    return doc.get();
}

void CDocManager::OpenRecentFile(int index) {
    if (index >= 0 && index < m_recent.Files().size()) {
        const QString path = m_recent.Files()[index]; // the list may change meanwhile
        OpenDocumentFile(path);
    }
}

bool CDocManager::DoSave(CKorvaneDoc& doc, const QString& path) {
    QString target = path;
    if (target.isEmpty()) {
        QFileDialog dialog(m_host.DialogParent(), QStringLiteral("Save As"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(Filter());
        // The dot comes off the extension: ".KRVN" gives the suffix "KRVN", added when the user
        // types a name without one.
        dialog.setDefaultSuffix(QString::fromLatin1(CMultiDocTemplate::kExtension).mid(1));
        const QString current = QString::fromStdString(doc.GetPathName());
        dialog.selectFile(current.isEmpty() ? QString::fromStdString(doc.GetTitle()) : current);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        target = dialog.selectedFiles().constFirst();
    }
    std::string error;
    // The old file is replaced only by a complete new one, so a failure loses nothing.
    if (!doc.OnSaveDocument(target.toStdString(), error)) {
        QMessageBox::warning(m_host.DialogParent(), QStringLiteral("Korvane"),
                             QStringLiteral("%1\n%2").arg(target, QString::fromStdString(error)));
        return false;
    }
    // Set after the write, because a canonical path can be resolved only once the file exists;
    // from here on FindDocument finds the document under the new name.
    doc.SetPathName(CMultiDocTemplate::CanonicalPath(target).toStdString());
    // The file beside it follows the document; the document is saved whatever becomes of it.
    DocSidecar* kept = SidecarOf(doc);
    // Works on a copy, so that what this save does not set carries over, and the remembered
    // sidecar stays as it was unless the write succeeds.
    DocSidecar sidecar = kept != nullptr ? *kept : DocSidecar{};
    sidecar.samplePeriodSeconds = doc.SamplePeriod();
    // Starts an empty list in place of the old one, so decoders removed since then are not written
    // again; a document without tracks gets an empty list, which OpenDocumentFile passes over.
    sidecar.decoders.emplace();
    for (const auto& track : doc.Tracks())
        sidecar.decoders->push_back(track->stackText);
    DocPlace place;
    if (m_host.DocPlaceOf(doc, place))
        sidecar.place = place;
    std::string message;
    const SidecarWrite written = WriteSidecar(doc.GetPathName(), sidecar, message);
    // A sidecar left from before would be read with the new contents on the next open, so a failed
    // write tries to remove it. The save still returns true.
    if (written == SidecarWrite::Failed)
        message += RemoveSidecar(doc.GetPathName())
                       ? "; the old one, which describes the document before, was removed"
                       : "; the old one, which describes the document before, is still there";
    if (written != SidecarWrite::Written)
        m_host.ShowStatusMessage(QString::fromStdString(message));
    else if (kept != nullptr)
        *kept = sidecar;
    AddToRecentFileList(QString::fromStdString(doc.GetPathName()));
    m_host.OnDocumentsChanged();
    return true;
}

bool CDocManager::DoFileSave(CKorvaneDoc& doc) {
    return DoSave(doc, QString::fromStdString(doc.GetPathName()));
}

// A false result comes from Cancel, but also from a save that failed or whose file dialog was
// cancelled, so callers stop in those cases too. Answering No returns true and leaves the changes
// unsaved.
bool CDocManager::SaveModified(CKorvaneDoc& doc) {
    if (!doc.IsModified())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        m_host.DialogParent(), QStringLiteral("Korvane"),
        QStringLiteral("Save changes to %1?").arg(QString::fromStdString(doc.GetTitle())),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    return answer == QMessageBox::No || DoFileSave(doc);
}

bool CDocManager::SaveAllModified() {
    for (const std::shared_ptr<CKorvaneDoc>& doc : m_template.Documents())
        if (!SaveModified(*doc))
            return false;
    return true;
}

bool CDocManager::CloseDocument(CKorvaneDoc& doc) {
    if (!SaveModified(doc))
        return false;
    // Dropping the frames may release the last share of doc, so doc must not be used after this
    // line.
    m_host.DestroyFrames(doc);
    m_host.OnDocumentsChanged();
    return true;
}

bool CDocManager::CanCloseFrame(CKorvaneDoc& doc) {
    return m_host.CountFrames(doc) > 1 || SaveModified(doc);
}

// The pointer leads into m_sidecars and holds only until that vector next grows or is purged, so
// use it before another call here or an open.
DocSidecar* CDocManager::SidecarOf(const CKorvaneDoc& doc) {
    std::erase_if(m_sidecars, [](const auto& entry) { return entry.first.expired(); });
    for (auto& [owner, sidecar] : m_sidecars)
        if (owner.lock().get() == &doc)
            return &sidecar;
    // A document from New or a session file has no entry until its first save, which adds an empty
    // one here.
    for (const std::shared_ptr<CKorvaneDoc>& open : m_template.Documents())
        if (open.get() == &doc)
            return &m_sidecars.emplace_back(open, DocSidecar{}).second;
    return nullptr;
}

void CDocManager::AddToRecentFileList(const QString& path) {
    m_recent.Add(path);
    m_host.OnRecentFilesChanged();
}
