// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one document type of the application: its document string (names, file filter and
// extension), the numbering of untitled documents, and the register of open documents by
// which a file already open is found by its canonical path. A document is shared by the
// frames that show it and ends with the last of them. User-interface thread only.

#include "model/KorvaneDoc.h"

#include <QString>

#include <memory>
#include <vector>

class CMultiDocTemplate {
public:
    // The parts of the document string the frames use.
    static constexpr const char* kDocName = "Korvane";
    static constexpr const char* kFilter = "Korvane Files (*.KRVN)";
    static constexpr const char* kExtension = ".KRVN";

    // A new empty document titled with the document name and the next number.
    std::shared_ptr<CKorvaneDoc> OpenNewDocument();
    // Makes doc, filled from elsewhere (a file of another tool), one of the new documents,
    // with the next untitled name.
    void AdoptNewDocument(const std::shared_ptr<CKorvaneDoc>& doc);
    // Reads path into a new document; null with the reason in error when it cannot.
    std::shared_ptr<CKorvaneDoc> OpenDocumentFile(const QString& path, QString& error);
    // The open document stored at path (compared canonically), or null.
    std::shared_ptr<CKorvaneDoc> FindDocument(const QString& path) const;
    // Every document still shown by some frame, oldest first.
    std::vector<std::shared_ptr<CKorvaneDoc>> Documents() const;

    // The file name as stored, or the path's canonical form when the file exists.
    static QString CanonicalPath(const QString& path);

private:
    void Register(const std::shared_ptr<CKorvaneDoc>& doc);

    std::vector<std::weak_ptr<CKorvaneDoc>> m_documents;
    int m_untitledCount = 0;
};
