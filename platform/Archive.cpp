// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Archive.h"

#include "platform/CodePage.h"
#include "platform/WriteAll.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

// Small fields gather up to this many bytes before a file write; a value array at least this
// large goes to the file straight from the caller's memory.
constexpr size_t kChunk = 64 * 1024;

} // namespace

CArchive::CArchive() : m_storing(true) {}

CArchive::CArchive(std::span<const uint8_t> bytes) : m_storing(false), m_in(bytes) {}

CArchive::CArchive(StoreTo file) : m_storing(true), m_fd(file.fd) {
    m_out.reserve(kChunk);
}

CArchive::CArchive(LoadFrom file)
    : m_storing(false), m_stream(file.stream), m_fd(file.fd), m_fileLeft(file.size) {}

void CArchive::Reserve(size_t bytes) {
    if (m_fd < 0) {
        m_out.reserve(m_out.size() + bytes);
    }
}

bool CArchive::Flush() {
    if (m_fd >= 0 && !m_failed && !m_out.empty()) {
        WriteThrough(m_out.data(), m_out.size());
    }
    if (m_fd >= 0) {
        m_out.clear();
    }
    return !m_failed;
}

void CArchive::WriteThrough(const uint8_t* bytes, size_t n) {
    int err = 0;
    if (!WriteAll(m_fd, bytes, n, err)) {
        m_errno = err;
        m_failed = true;
    }
}

void CArchive::Put(const uint8_t* bytes, size_t n) {
    if (m_fd >= 0 && m_out.size() + n > kChunk) {
        Flush();
        if (n >= kChunk) {
            // Large blocks go to the file directly instead of through the buffer.
            m_out.assign(bytes, bytes + n);
            Flush();
            return;
        }
    }
    m_out.insert(m_out.end(), bytes, bytes + n);
}

void CArchive::WriteUInt16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Put(b, 2);
}

void CArchive::WriteUInt32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Put(b, 4);
}

void CArchive::WriteUInt64(uint64_t v) {
    WriteUInt32(static_cast<uint32_t>(v));
    WriteUInt32(static_cast<uint32_t>(v >> 32));
}

void CArchive::WriteUInt32Array(const uint32_t* values, size_t count) {
    if (count == 0) {
        return;
    }
    if constexpr (std::endian::native == std::endian::little) {
        const auto* src = reinterpret_cast<const uint8_t*>(values);
        const size_t bytes = count * 4;
        if (m_fd >= 0 && bytes >= kChunk) {
            // Straight from the signal's store to the file, as a raw write would.
            Flush();
            if (m_failed) {
                return;
            }
            WriteThrough(src, bytes);
            return;
        }
        Put(src, bytes);
    } else {
        for (size_t i = 0; i < count; ++i) {
            WriteUInt32(values[i]);
        }
    }
}

void CArchive::WriteString(std::u16string_view text) {
    WriteUInt8(0xFF);
    WriteUInt16(0xFFFE);
    const uint64_t length = text.size();
    if (length <= 254) {
        WriteUInt8(static_cast<uint8_t>(length));
    } else {
        WriteUInt8(0xFF);
        if (length <= 0xFFFD) {
            WriteUInt16(static_cast<uint16_t>(length));
        } else {
            WriteUInt16(0xFFFF);
            if (length < 0xFFFFFFFF) {
                WriteUInt32(static_cast<uint32_t>(length));
            } else {
                WriteUInt32(0xFFFFFFFF);
                WriteUInt64(length);
            }
        }
    }
    for (const char16_t c : text) {
        WriteUInt16(static_cast<uint16_t>(c));
    }
}

bool CArchive::ReadFile(uint8_t* dst, size_t need, size_t room, size_t& got) {
    got = 0;
    while (got < need) {
        const ssize_t n = ::read(m_fd, dst + got, room - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_errno = errno;
            m_failed = true;
            return false;
        }
        if (n == 0) {
            // The file is shorter than it was when opened, or the stream ended: it ends early.
            m_failed = true;
            return false;
        }
        got += static_cast<size_t>(n);
        m_fileLeft -= static_cast<uint64_t>(n);
    }
    return true;
}

bool CArchive::Fill(size_t n) {
    const size_t have = m_in.size() - m_pos;
    if (have >= n) {
        return true;
    }
    // Keep the unread tail, then top the window up to a chunk (or to n, for a long string).
    // A stream gives what it has: n bytes are needed, the rest of the chunk is taken if there.
    std::vector<uint8_t> next;
    const size_t want = std::max(n, std::min<size_t>(kChunk, have + m_fileLeft));
    next.resize(want);
    if (have > 0) {
        std::memcpy(next.data(), m_in.data() + m_pos, have);
    }
    size_t got = 0;
    if (!ReadFile(next.data() + have, n - have, want - have, got)) {
        return false;
    }
    next.resize(have + got);
    m_window = std::move(next);
    m_in = m_window;
    m_pos = 0;
    return true;
}

bool CArchive::Holds(uint64_t bytes) {
    if (!m_failed && bytes <= Remaining()) {
        return true;
    }
    if (!m_failed && m_stream) {
        m_pastLimit = true;
    }
    m_failed = true;
    return false;
}

const uint8_t* CArchive::Take(size_t n) {
    if (!Holds(n)) {
        return nullptr;
    }
    if (m_fd >= 0 && !Fill(n)) {
        return nullptr;
    }
    const uint8_t* p = m_in.data() + m_pos;
    m_pos += n;
    return p;
}

uint8_t CArchive::ReadUInt8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t CArchive::ReadUInt16() {
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
}

uint32_t CArchive::ReadUInt32() {
    const uint8_t* p = Take(4);
    if (!p) {
        return 0;
    }
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint64_t CArchive::ReadUInt64() {
    const uint8_t* p = Take(8);
    if (!p) {
        return 0;
    }
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

bool CArchive::ReadUInt32Array(uint32_t* values, size_t count) {
    if (count > UINT64_MAX / 4 || !Holds(uint64_t{count} * 4)) {
        m_failed = true;
        return false;
    }
    if (count == 0) {
        return true;
    }
    const size_t bytes = count * 4;
    auto* dst = reinterpret_cast<uint8_t*>(values);
    // What the window holds is copied; the rest comes from the file straight into values.
    const size_t buffered = std::min(bytes, m_in.size() - m_pos);
    if (buffered > 0) {
        std::memcpy(dst, m_in.data() + m_pos, buffered);
        m_pos += buffered;
    }
    size_t got = 0;
    if (buffered < bytes && !ReadFile(dst + buffered, bytes - buffered, bytes - buffered, got)) {
        return false;
    }
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < count; ++i) {
            values[i] = __builtin_bswap32(values[i]);
        }
    }
    return true;
}

bool CArchive::ReadStringLength(uint64_t& length, bool& wide) {
    wide = false;
    for (;;) {
        const uint8_t b = ReadUInt8();
        if (m_failed) {
            return false;
        }
        if (b < 0xFF) {
            length = b;
            return true;
        }
        const uint16_t w = ReadUInt16();
        if (m_failed) {
            return false;
        }
        if (w == 0xFFFE && !wide) {
            // The UTF-16 tag; the real length follows in the same form. A second tag is not
            // a tag but a 16-bit length.
            wide = true;
            continue;
        }
        if (w < 0xFFFF) {
            length = w;
            return true;
        }
        const uint32_t d = ReadUInt32();
        if (m_failed) {
            return false;
        }
        if (d < 0xFFFFFFFF) {
            length = d;
            return true;
        }
        const uint64_t q = ReadUInt64();
        if (m_failed || q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            m_failed = true;
            return false;
        }
        length = q;
        return true;
    }
}

bool CArchive::ReadString(std::u16string& text) {
    text.clear();
    uint64_t length = 0;
    bool wide = false;
    if (!ReadStringLength(length, wide)) {
        return false;
    }
    const uint64_t unit = wide ? 2 : 1;
    // Checked before any allocation: a length that the rest of the input cannot hold is a lie.
    if (!Holds(length * unit)) {
        return false;
    }
    const uint8_t* src = Take(static_cast<size_t>(length * unit));
    if (!src) {
        return false;
    }
    if (wide) {
        text.resize(static_cast<size_t>(length));
        for (size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>(src[2 * i] | (src[2 * i + 1] << 8));
        }
    } else {
        CodePage::AppendToUtf16(text, std::string_view(reinterpret_cast<const char*>(src),
                                                       static_cast<size_t>(length)));
    }
    return true;
}
