// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stream the exports write through: collected in a caller's string, or written to a
// descriptor in 64 KiB steps so that its memory never grows with what is written. A failed
// write is sticky: Failed() stays true and later output is dropped. One thread at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class COutStream {
public:
    // Appends everything to text.
    explicit COutStream(std::string& text);
    // Writes through fd; call Flush() at the end.
    explicit COutStream(int fd);
    COutStream(const COutStream&) = delete;
    COutStream& operator=(const COutStream&) = delete;

    void Put(std::string_view text) {
        m_out->append(text);
        Settle();
    }
    void Put(char c) {
        m_out->push_back(c);
        Settle();
    }
    // n copies of c, in steps of the buffer's size however large n is.
    void PutRepeated(char c, uint64_t n);
    // Writes what is still buffered; false when any write failed.
    bool Flush();
    bool Failed() const { return m_failed; }
    // The system's error number of the failed write, otherwise 0.
    int SystemError() const { return m_errno; }

private:
    void Settle() {
        if (m_fd >= 0 && m_out->size() >= kChunk) {
            Flush();
        }
    }

    static constexpr size_t kChunk = 64 * 1024;
    int m_fd = -1;
    bool m_failed = false;
    int m_errno = 0;
    std::string m_buffer;
    std::string* m_out;
};

// Streams write's output into a temporary file beside path that replaces path only when all
// of it was written (a device or pipe is written directly). False with a message naming path
// when the file cannot be created or a write fails; path then stays as it was.
bool StreamToFile(const std::string& path, const std::function<void(COutStream&)>& write,
                  std::string& error);
