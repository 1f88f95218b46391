#include "platform/Archive.h"

#include "platform/CodePage.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

uint32_t ByteSwap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

CArchive::CArchive() : m_storing(true) {}

CArchive::CArchive(std::span<const uint8_t> bytes) : m_storing(false), m_in(bytes) {}

void CArchive::WriteUInt16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    m_out.insert(m_out.end(), b, b + 2);
}

void CArchive::WriteUInt32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    m_out.insert(m_out.end(), b, b + 4);
}

void CArchive::WriteUInt64(uint64_t v) {
    WriteUInt32(static_cast<uint32_t>(v));
    WriteUInt32(static_cast<uint32_t>(v >> 32));
}

void CArchive::WriteUInt32Array(const uint32_t* values, size_t count) {
    if (count == 0) {
        return;
    }
    const size_t at = m_out.size();
    m_out.resize(at + count * 4);
    uint8_t* dst = m_out.data() + at;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, values, count * 4);
    } else {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = ByteSwap32(values[i]);
            std::memcpy(dst + 4 * i, &v, 4);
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
    const size_t at = m_out.size();
    m_out.resize(at + text.size() * 2);
    uint8_t* dst = m_out.data() + at;
    for (const char16_t c : text) {
        *dst++ = static_cast<uint8_t>(c);
        *dst++ = static_cast<uint8_t>(c >> 8);
    }
}

const uint8_t* CArchive::Take(size_t n) {
    if (m_failed || n > m_in.size() - m_pos) {
        m_failed = true;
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
    if (Remaining() < 8) {
        m_failed = true;
        return 0;
    }
    const uint64_t low = ReadUInt32();
    return low | (uint64_t{ReadUInt32()} << 32);
}

bool CArchive::ReadUInt32Array(uint32_t* values, size_t count) {
    if (count > Remaining() / 4) {
        m_failed = true;
        return false;
    }
    const uint8_t* src = Take(count * 4);
    if (!src) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(values, src, count * 4);
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, src + 4 * i, 4);
            values[i] = ByteSwap32(v);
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
    if (length > Remaining() / unit) {
        m_failed = true;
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
