#include "platform/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Describe(const char* what, const std::string& path, int err) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(err) + ".";
}

// Writes all of bytes, resuming after partial writes and signals.
bool WriteAll(int fd, std::string_view bytes, int& err) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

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

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = Describe("Cannot open", path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = Describe("Cannot read", path, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = Describe("Cannot read", path, EISDIR);
        return false;
    }
    // The size is a hint only: the file may be a pipe or change while it is read.
    size_t size = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    bytes.resize(size > 0 ? size : 64 * 1024);
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = Describe("Cannot read", path, errno);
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
        error = Describe("Cannot create", path, errno);
        return false;
    }
    int err = 0;
    if (!WriteAll(fd.Get(), bytes, err) || !fd.Close(err)) {
        error = Describe("Cannot write", path, err);
        return false;
    }
    return true;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    static std::atomic<unsigned> serial{0};
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) {
            break;
        }
    }
    if (raw < 0) {
        error = Describe("Cannot create", path, errno);
        return false;
    }
    FileDescriptor fd(raw);
    // A document that is saved again keeps the permissions it had.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd.Get(), old.st_mode & 07777);
    }
    int err = 0;
    if (!WriteAll(fd.Get(), bytes, err) || !fd.Close(err)) {
        ::unlink(temp.c_str());
        error = Describe("Cannot write", path, err);
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        error = Describe("Cannot write", path, err);
        return false;
    }
    return true;
}
