#pragma once
// The toolkit-free document base: path, title, modified flag, and opening and saving through
// an archive on the file. A derived document only says how it reads and writes itself
// (Serialize). User-interface thread only.

#include <cstdint>
#include <string>

class CArchive;

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Forgets the path and the modified state; the document keeps what construction made.
    virtual bool OnNewDocument();
    // Loads the file. One that ends early or lies about its records gives "Unexpected file
    // format."; a file-system error names the file and the reason.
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

    std::string m_strPathName;
    std::string m_strTitle;

protected:
    bool m_bModified = false;
};

// The most a document read from a pipe or device may hold: such input has no size to check
// its lengths against, and may never end.
inline constexpr uint64_t MaxStreamedDocumentBytes = uint64_t{1} << 30;

// What the archive's end of file and a lying record are reported as.
inline constexpr const char* UnexpectedFileFormat = "Unexpected file format.";
