#include "platform/Document.h"

#include "platform/Archive.h"
#include "platform/WholeFile.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

bool CDocument::OnNewDocument() {
    m_strPathName.clear();
    m_bModified = false;
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) {
        return false;
    }
    CArchive ar{std::span<const uint8_t>(bytes)};
    if (!Serialize(ar) || ar.Failed()) {
        error = UnexpectedFileFormat;
        return false;
    }
    SetPathName(path);
    m_bModified = false;
    return true;
}

bool CDocument::OnSaveDocument(const std::string& path, std::string& error) {
    CArchive ar;
    if (!Serialize(ar)) {
        error = "Cannot save \"" + path + "\".";
        return false;
    }
    const std::vector<uint8_t>& bytes = ar.Buffer();
    if (!ReplaceWholeFile(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            error)) {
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
