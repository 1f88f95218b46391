// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open documents of the main window: New, Open (or the frame of a file already open, found
// by its canonical path), Save and Save As, the question before unsaved changes are lost, and
// the recent-file list those commands keep. It owns no window: the host that shows the
// documents makes, finds and closes their frames and lends a parent to the dialogs.
// User-interface thread only.

#include "app/DocSidecar.h"
#include "gui/DocTemplate.h"
#include "gui/RecentFileList.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

// What the document manager needs of the window that shows the documents.
class IDocFrameHost {
public:
    virtual ~IDocFrameHost() = default;

    // The parent of the file dialogs, questions and messages.
    virtual QWidget* DialogParent() = 0;
    // Shows doc in a new frame, the active one from then on.
    virtual void CreateFrame(const std::shared_ptr<CKorvaneDoc>& doc) = 0;
    // Brings the oldest frame of doc forward.
    virtual void ActivateFrame(const CKorvaneDoc& doc) = 0;
    virtual int CountFrames(const CKorvaneDoc& doc) const = 0;
    // Closes every frame of doc without asking again: the question has been answered.
    virtual void DestroyFrames(const CKorvaneDoc& doc) = 0;
    // A document was closed or renamed: captions and menus follow.
    virtual void OnDocumentsChanged() = 0;
    virtual void OnRecentFilesChanged() = 0;

    // Where the active view of doc stands, for the file beside it; false when no view can say,
    // and the file keeps the place it held.
    virtual bool DocPlaceOf(const CKorvaneDoc& doc, DocPlace& place) {
        (void)doc;
        (void)place;
        return false;
    }
    // The place read from beside doc when it was opened, for the frame that shows it.
    virtual void ShowDocPlace(const CKorvaneDoc& doc, const DocPlace& place) {
        (void)doc;
        (void)place;
    }
    // The decoder stacks read from beside doc when it was opened, for the window to decode.
    virtual void ShowDocDecoders(const CKorvaneDoc& doc, const std::vector<std::string>& stacks) {
        (void)doc;
        (void)stacks;
    }
    // A passing word for the status bar: a file beside a document ignored or not written.
    virtual void ShowStatusMessage(const QString& text) { (void)text; }
};

class CDocManager {
public:
    // Reads the recent-file list from the application's settings.
    explicit CDocManager(IDocFrameHost& host);
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    // Each says why when it cannot do its work and then changes nothing.
    CKorvaneDoc* OnFileNew();
    void OnFileOpen();
    // Opens path, or shows its frame when it is already open; null when it cannot be read.
    CKorvaneDoc* OpenDocumentFile(const QString& path);
    // Opens the recent list's entry at index; nothing when there is none.
    void OpenRecentFile(int index);
    // Saves doc under path; an empty path asks for one. False when cancelled or failed.
    bool DoSave(CKorvaneDoc& doc, const QString& path);
    bool DoFileSave(CKorvaneDoc& doc);
    // Asks whether to save a modified document; false when the user cancels.
    bool SaveModified(CKorvaneDoc& doc);
    // Asks about every open document in turn; false at the first cancel.
    bool SaveAllModified();
    // Closes every frame of the document, after asking about unsaved changes.
    bool CloseDocument(CKorvaneDoc& doc);
    // Whether a frame of doc may close: only the last one takes unsaved changes with it.
    bool CanCloseFrame(CKorvaneDoc& doc);

    CMultiDocTemplate& DocTemplate() { return m_template; }
    const CRecentFileList& RecentFiles() const { return m_recent; }

private:
    void AddToRecentFileList(const QString& path);
    // A sigrok session file, opened as a new untitled document; null when it is refused.
    CKorvaneDoc* OpenSession(const QString& path);
    // What the file beside doc held when it was read or last written (empty when none); null
    // for a document that is not open here.
    DocSidecar* SidecarOf(const CKorvaneDoc& doc);

    IDocFrameHost& m_host;
    CMultiDocTemplate m_template;
    CRecentFileList m_recent;
    // Each open document's sidecar as last read or written, so that a save keeps its keys.
    std::vector<std::pair<std::weak_ptr<CKorvaneDoc>, DocSidecar>> m_sidecars;
};
