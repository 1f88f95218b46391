// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit-free document base: path, title, modified flag, and opening and saving through
// an archive on the file. A derived document only says how it reads and writes itself
// (Serialize). User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

class CArchive;

// A window onto a document: told by UpdateAllViews that the document may have changed.
class IDocumentView {
public:
    virtual void OnUpdate() = 0;

protected:
    ~IDocumentView() = default;
};

// What follows a document's changes without being a window onto it (a decode schedule): told
// by UpdateAllViews before the views, so that what it changes in turn is what they then show.
// It changes the document without calling UpdateAllViews: the views are told next anyway.
class IDocumentObserver {
public:
    virtual void OnDocumentChanged() = 0;

protected:
    ~IDocumentObserver() = default;
};

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Forgets the path and the modified state; the document keeps what construction made.
    virtual bool OnNewDocument();
    // Loads the file, which must be a regular one (anything else is refused with a message
    // naming it, never waited for). One that ends early, lies about its records or is of
    // another version gives "Unexpected file format."; a file-system error names the file
    // and the reason.
    virtual bool OnOpenDocument(const std::string& path, std::string& error);
    // Stores into a temporary file that replaces the old one only when complete, so a failed
    // save leaves the old file intact.
    virtual bool OnSaveDocument(const std::string& path, std::string& error);
    // Reads or writes the document; false when the archive failed or the data lies.
    virtual bool Serialize(CArchive& ar) = 0;

    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path and the title (the path's file name).
    void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }

    // The views attached to the document; each removes itself before it goes.
    void AddView(IDocumentView* view) { m_views.push_back(view); }
    void RemoveView(IDocumentView* view) { std::erase(m_views, view); }
    // The observers; each removes itself before it goes.
    void AddObserver(IDocumentObserver* observer) { m_observers.push_back(observer); }
    void RemoveObserver(IDocumentObserver* observer) { std::erase(m_observers, observer); }
    // Tells every observer and then every attached view that the document may have changed.
    // Whoever changes what a view shows calls this once the change is made. One that leaves
    // meanwhile is not told after it left; a call made while they are told tells them all
    // once more when this round ends.
    void UpdateAllViews() const;

    std::string m_strPathName;
    std::string m_strTitle;

protected:
    bool m_bModified = false;

private:
    std::vector<IDocumentView*> m_views;
    std::vector<IDocumentObserver*> m_observers;
    mutable bool m_telling = false;   // UpdateAllViews is telling them
    mutable bool m_tellAgain = false; // and was called again meanwhile
};

// What the archive's end of file and a lying record are reported as.
inline constexpr const char* UnexpectedFileFormat = "Unexpected file format.";
