// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Signal.h"

// Called for every value of an export, so the digits are written by hand into a small buffer
// and handed to the caller's text in one assignment, which reuses its storage.

namespace {
// Writes value in decimal backwards ending at end; returns the first character.
char16_t* Decimal(uint32_t value, char16_t* end) {
    do {
        *--end = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}
} // namespace

void CSignal::FormatValue(std::u16string& text, uint32_t value) const {
    char16_t buf[16];
    char16_t* const end = buf + sizeof buf / sizeof buf[0];
    switch (m_radix) {
    case RadixUnsigned:
        text.assign(Decimal(value, end), end);
        break;
    case RadixSigned: {
        // A sign bit outside the word is never set: such a field prints unsigned-looking.
        if (m_numBits >= 1 && m_numBits <= 32 && (value >> (m_numBits - 1)) & 1) {
            value |= ~m_mask;
        }
        const bool negative = static_cast<int32_t>(value) < 0;
        // Negating in unsigned arithmetic keeps the most negative value representable.
        char16_t* p = Decimal(negative ? 0u - value : value, end);
        if (negative) {
            *--p = u'-';
        }
        text.assign(p, end);
        break;
    }
    case RadixHex: {
        const int32_t width = (m_numBits >= 1 && m_numBits <= 32) ? (m_numBits + 3) / 4 : 0;
        char16_t* p = end;
        int32_t digits = 0;
        do {
            *--p = u"0123456789ABCDEF"[value & 0xF];
            value >>= 4;
            ++digits;
        } while (value != 0);
        while (digits < width) {
            *--p = u'0';
            ++digits;
        }
        *--p = u'x';
        text.assign(p, end);
        break;
    }
    case RadixBinary: {
        if (m_numBits <= 0) {
            text.clear();
            break;
        }
        // Most significant position first; positions at 32 and above have no bit and read 0.
        text.assign(static_cast<size_t>(m_numBits), u'0');
        const int32_t bits = m_numBits < 32 ? m_numBits : 32;
        const size_t last = static_cast<size_t>(m_numBits) - 1;
        for (int32_t i = 0; i < bits; ++i) {
            if ((value >> i) & 1) {
                text[last - static_cast<size_t>(i)] = u'1';
            }
        }
        break;
    }
    default:
        break;
    }
}
