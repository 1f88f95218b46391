// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Document.h"

#include "platform/Archive.h"
#include "platform/WholeFile.h"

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
    } else if (ar.PastLimit()) {
        error = "Cannot read \"" + path +
                "\": a document read from a pipe or device may hold at most " +
                std::to_string(MaxStreamedDocumentBytes >> 20) + " MiB.";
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = DescribeFileError("Cannot open", path, errno);
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        error = DescribeFileError("Cannot read", path, errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = DescribeFileError("Cannot read", path, EISDIR);
    } else if (S_ISREG(st.st_mode)) {
        // A regular file of known size is read as it is parsed; its values go from the file
        // straight into the signals.
        CArchive ar{CArchive::LoadFrom{fd, static_cast<uint64_t>(st.st_size)}};
        ok = Load(*this, ar, path, error);
    } else {
        // A pipe or device has no size to check lengths against, and may never end (as
        // /dev/zero): it is read as it is parsed, and claims beyond a limit are refused.
        CArchive ar{CArchive::LoadFrom{fd, MaxStreamedDocumentBytes, true}};
        ok = Load(*this, ar, path, error);
    }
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

void CDocument::UpdateAllViews() const {
    // By index: a view that goes meanwhile is never called after it went.
    for (size_t i = 0; i < m_views.size(); ++i) {
        m_views[i]->OnUpdate();
    }
}
