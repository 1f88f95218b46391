// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Document.h"

#include "platform/Archive.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loads doc from the archive; a failed file read is the file system's error, anything else
// that stops the archive is a file of the wrong shape.
bool Load(CDocument& doc, CArchive& ar, const std::string& path, std::string& error) {
    if (doc.Serialize(ar) && !ar.Failed()) {
        return true;
    }
    if (ar.SystemError() != 0) {
        error = DescribeFileError("Cannot read", path, ar.SystemError());
    } else {
        error = UnexpectedFileFormat;
    }
    return false;
}

} // namespace

bool CDocument::OnNewDocument() {
    m_strPathName.clear();
    m_bModified = false;
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path, std::string& error) {
    // Only a regular file is a document: a FIFO would block the window in open(), a device
    // may never end.
    struct stat st {};
    const int fd = OpenRegularFile(path, st, error);
    if (fd < 0) {
        return false;
    }
    // The file is read as it is parsed; its values go from the file straight into the signals.
    CArchive ar{CArchive::LoadFrom{fd, static_cast<uint64_t>(st.st_size)}};
    const bool ok = Load(*this, ar, path, error);
    ::close(fd);
    if (!ok) {
        return false;
    }
    SetPathName(path);
    m_bModified = false;
    return true;
}

bool CDocument::OnSaveDocument(const std::string& path, std::string& error) {
    CReplacementFile file;
    if (!file.Open(path, error)) {
        return false;
    }
    CArchive ar{CArchive::StoreTo{file.Fd()}};
    const bool stored = Serialize(ar);
    if (!ar.Flush()) {
        file.DescribeWriteError(ar.SystemError(), error);
        return false;
    }
    if (!stored) {
        error = DescribeFileError("Cannot save", path, EINVAL);
        return false;
    }
    if (!file.Commit(error)) {
        return false;
    }
    SetPathName(path);
    m_bModified = false;
    return true;
}

void CDocument::SetPathName(const std::string& path) {
    m_strPathName = path;
    const size_t slash = path.find_last_of('/');
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
// Each of list as it stood when the round began, but none that has left it by its turn: one
// that leaves meanwhile shifts the list under an index (its successor would miss the round) and
// is never called after it went.
template <class T, class Tell> void TellEach(const std::vector<T*>& list, Tell tell) {
    const std::vector<T*> now = list;
    for (T* each : now) {
        if (std::find(list.begin(), list.end(), each) != list.end()) {
            tell(*each);
        }
    }
}
} // namespace

void CDocument::UpdateAllViews() const {
    // A call from inside the telling (a view that changed the document on hearing of it) is
    // answered by one more round once this one ends, never from inside it.
    if (m_telling) {
        m_tellAgain = true;
        return;
    }
    struct Telling {
        const CDocument& doc;
        explicit Telling(const CDocument& d) : doc(d) { doc.m_telling = true; }
        ~Telling() { doc.m_telling = false; }
    } telling(*this);
    do {
        m_tellAgain = false;
        TellEach(m_observers, [](IDocumentObserver& o) { o.OnDocumentChanged(); });
        TellEach(m_views, [](IDocumentView& v) { v.OnUpdate(); });
    } while (m_tellAgain);
}
