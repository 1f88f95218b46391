// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WholeFile.h"

#include "platform/WriteAll.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Moves whole files between memory and disk through POSIX descriptors and turns a failed system
// call into one sentence with the path and the reason. Reading and plain writing hold their
// descriptor in a scope guard, so early returns close it. Replacing follows a fixed order: Open
// picks a target, WriteAll fills its descriptor, Commit closes and renames, and the destructor
// removes a temporary that was not renamed. The error number is picked up right after the failing
// call, before another call can overwrite it.
std::string DescribeFileError(const char* what, const std::string& path, int err) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(err) + ".";
}

namespace {

// Closes its descriptor at scope exit; a negative number means nothing is held. Copying is deleted
// because two owners would close the same number twice, and the second close could hit a
// descriptor opened in the meantime by another thread.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now so that a failing close can be reported.
    bool Close(int& err) {
        const int fd = m_fd;
        // Given up before the close, so the destructor does not try again after a failure.
        m_fd = -1;
        if (::close(fd) != 0) {
            err = errno;
            return false;
        }
        return true;
    }

private:
    int m_fd;
};

// Makes a rename in path's folder durable. The file is in place whatever this gives: a folder
// that cannot be flushed (some file systems refuse) is no failed save.
void SyncFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int OpenRegularFile(const std::string& path, struct stat& st, std::string& error) {
    // O_NONBLOCK makes opening a FIFO return at once; on a regular file it changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = DescribeFileError("Cannot open", path, errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        error = DescribeFileError("Cannot read", path, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "Cannot read \"" + path +
                "\": " + (S_ISDIR(st.st_mode) ? "it is a folder." : "it is not a regular file.");
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error) {
    bytes.clear();
    struct stat st {};
    FileDescriptor fd(OpenRegularFile(path, st, error));
    if (fd.Get() < 0) {
        return false;
    }
    const auto tooLarge = [&] {
        error = "Cannot read \"" + path + "\": it is larger than " + std::to_string(maxBytes) +
                " bytes.";
        bytes.clear();
        return false;
    };
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        return tooLarge();
    }
    // The size is where the read starts; a file that changes meanwhile is read as it is then,
    // up to one byte past the limit, which tells a file that grew too large.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) {
                return tooLarge();
            }
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = DescribeFileError("Cannot read", path, errno);
            bytes.clear();
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        error = DescribeFileError("Cannot create", path, errno);
        return false;
    }
    int err = 0;
    // A failed write skips the Close, so err keeps the write's reason and the guard closes the
    // descriptor.
    if (!WriteAll(fd.Get(), bytes.data(), bytes.size(), err) || !fd.Close(err)) {
        error = DescribeFileError("Cannot write", path, err);
        return false;
    }
    return true;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    CReplacementFile file;
    if (!file.Open(path, error)) {
        return false;
    }
    int err = 0;
    if (!WriteAll(file.Fd(), bytes.data(), bytes.size(), err)) {
        file.DescribeWriteError(err, error);
        return false;
    }
    return file.Commit(error);
}

// After a successful Commit both members are reset and nothing happens here. m_temp is set only
// once this object has created the file, so a foreign file of the same name is not removed.
CReplacementFile::~CReplacementFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
    }
}

bool CReplacementFile::Open(const std::string& path, std::string& error) {
    // Shared by the whole process: with the process id it gives simultaneous saves different
    // names, such as a.txt.~4711-0 and a.txt.~4711-1.
    static std::atomic<unsigned> serial{0};
    m_path = path;
    // A device, pipe or the like is written in place: renaming over it would put a plain file
    // where /dev/null or a terminal was.
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        // m_temp stays empty, which tells Commit to stop after the close and the destructor to
        // unlink nothing.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0) {
            error = DescribeFileError("Cannot create", path, errno);
            return false;
        }
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp =
            path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        // O_EXCL refuses a name that already exists, such as a leftover of an earlier process with
        // the same id. That case tries the next serial; a different error ends the loop at once.
        m_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temp = temp;
            break;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    if (m_fd < 0) {
        error = DescribeFileError("Cannot create", path, errno);
        return false;
    }
    // A document that is saved again keeps the permissions it had.
    if (exists) {
        ::fchmod(m_fd, old.st_mode & 07777);
    }
    return true;
}

bool CReplacementFile::Commit(std::string& error) {
    const int fd = m_fd;
    m_fd = -1;
    // The bytes reach the disk before the name does: renamed first, a power loss could leave
    // the name on an empty file. A device or pipe written in place has nothing to flush.
    if (!m_temp.empty() && ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        DescribeWriteError(err, error);
        return false;
    }
    if (::close(fd) != 0) {
        DescribeWriteError(errno, error);
        return false;
    }
    if (m_temp.empty()) {
        return true; // written in place
    }
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        DescribeWriteError(errno, error);
        return false;
    }
    m_temp.clear();
    SyncFolderOf(m_path);
    return true;
}

void CReplacementFile::DescribeWriteError(int err, std::string& error) const {
    error = DescribeFileError("Cannot write", m_path, err);
}
