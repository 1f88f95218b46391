// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OutStream.h"

#include "platform/WholeFile.h"
#include "platform/WriteAll.h"

#include <algorithm>

// Output gathers in the string m_out points to, the caller's or the stream's own m_buffer; an m_fd
// of -1 marks the first case, where flushing does nothing.
COutStream::COutStream(std::string& text) : m_out(&text) {}

COutStream::COutStream(int fd) : m_fd(fd), m_out(&m_buffer) {
    m_buffer.reserve(kChunk + 256);
}

void COutStream::PutRepeated(char c, uint64_t n) {
    while (n > 0) {
        // Space left below the flush threshold: with 65,000 bytes buffered, 536 more fit before
        // Settle writes them out. A string target gets no such cap.
        const size_t room = m_fd >= 0 ? kChunk - std::min(kChunk, m_out->size()) : SIZE_MAX;
        const size_t step = static_cast<size_t>(std::min<uint64_t>(n, std::max<size_t>(room, 1)));
        m_out->append(step, c);
        n -= step;
        Settle();
    }
}

bool COutStream::Flush() {
    if (m_fd < 0) {
        return true;
    }
    if (!m_failed && !m_buffer.empty()) {
        int err = 0;
        if (!WriteAll(m_fd, m_buffer.data(), m_buffer.size(), err)) {
            m_failed = true;
            m_errno = err;
        }
    }
    // Emptied after a failure too, so dropped output does not pile up in memory.
    m_buffer.clear();
    return !m_failed;
}

bool StreamToFile(const std::string& path, const std::function<void(COutStream&)>& write,
                  std::string& error) {
    CReplacementFile file;
    if (!file.Open(path, error)) {
        return false;
    }
    COutStream out(file.Fd());
    write(out);
    if (!out.Flush()) {
        file.DescribeWriteError(out.SystemError(), error);
        return false;
    }
    return file.Commit(error);
}
