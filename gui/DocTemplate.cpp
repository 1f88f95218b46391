// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DocTemplate.h"

#include <QFileInfo>

// Creates, reads and registers documents. A new or adopted document is numbered and one read from
// a file is not, but each ends in Register, which keeps only a weak pointer, so the caller must
// hold the returned share. Lookups go through Documents, which passes over those already
// destroyed.
std::shared_ptr<CKorvaneDoc> CMultiDocTemplate::OpenNewDocument() {
    auto doc = std::make_shared<CKorvaneDoc>();
    if (!doc->OnNewDocument())
        return nullptr;
    // Counted only once OnNewDocument succeeds: the first title is "Korvane1", and a failure uses
    // up no number.
    doc->SetTitle(kDocName + std::to_string(++m_untitledCount));
    Register(doc);
    return doc;
}

void CMultiDocTemplate::AdoptNewDocument(const std::shared_ptr<CKorvaneDoc>& doc) {
    doc->SetTitle(kDocName + std::to_string(++m_untitledCount));
    Register(doc);
}

std::shared_ptr<CKorvaneDoc> CMultiDocTemplate::OpenDocumentFile(const QString& path,
                                                                 QString& error) {
    auto doc = std::make_shared<CKorvaneDoc>();
    std::string why;
    const QString canonical = CanonicalPath(path);
    if (!doc->OnOpenDocument(canonical.toStdString(), why)) {
        error = QString::fromStdString(why);
        return nullptr;
    }
    Register(doc);
    return doc;
}

std::shared_ptr<CKorvaneDoc> CMultiDocTemplate::FindDocument(const QString& path) const {
    const std::string canonical = CanonicalPath(path).toStdString();
    // Documents without a path name are passed over, so an empty path cannot match an untitled
    // one.
    for (const std::shared_ptr<CKorvaneDoc>& doc : Documents())
        if (!doc->GetPathName().empty() && doc->GetPathName() == canonical)
            return doc;
    return nullptr;
}

std::vector<std::shared_ptr<CKorvaneDoc>> CMultiDocTemplate::Documents() const {
    std::vector<std::shared_ptr<CKorvaneDoc>> docs;
    for (const std::weak_ptr<CKorvaneDoc>& weak : m_documents)
        if (std::shared_ptr<CKorvaneDoc> doc = weak.lock())
            docs.push_back(std::move(doc));
    return docs;
}

QString CMultiDocTemplate::CanonicalPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so the absolute path stands in,
    // with links unresolved.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

void CMultiDocTemplate::Register(const std::shared_ptr<CKorvaneDoc>& doc) {
    std::erase_if(m_documents, [](const std::weak_ptr<CKorvaneDoc>& d) { return d.expired(); });
    m_documents.push_back(doc);
}
