// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reads and writes with the failure described in words: the documents and the
// exports are built in memory and reach the disk in one piece. Any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stat;

// "<what> "<path>": <the system's reason>."
std::string DescribeFileError(const char* what, const std::string& path, int err);

// Opens path for reading if it is a regular file, without ever blocking: a FIFO would hold the
// caller in open() until a writer came, and a device may never end. Returns the descriptor
// (the caller closes it) with its status in st, or -1 with error naming the file and why.
int OpenRegularFile(const std::string& path, struct stat& st, std::string& error);

// Reads the whole of a regular file of at most maxBytes into bytes; anything else, or a file
// that grows past maxBytes while it is read, is refused with error naming the file and why.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);

// Creates or truncates the file and writes bytes into it; every failed create, write or close
// is reported in error.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Writes bytes to a temporary file in the same folder and renames it over path, so a failed
// save leaves the old file as it was; the file is flushed to the disk before the rename and the
// folder after it, so a power loss leaves the old file or the new one, never an empty one.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// A temporary file beside path that takes path's place on Commit; if it is never committed,
// it is removed again and path stays as it was. A path that names a device or a pipe is
// written in place instead.
class CReplacementFile {
public:
    CReplacementFile() = default;
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    // Creates the temporary (with path's permissions if path exists).
    bool Open(const std::string& path, std::string& error);
    int Fd() const { return m_fd; }
    // Flushes the temporary to the disk, closes it, renames it over path and flushes the folder.
    bool Commit(std::string& error);
    // Describes a failed write of the file in error.
    void DescribeWriteError(int err, std::string& error) const;

private:
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
};
