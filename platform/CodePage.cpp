// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CodePage.h"

#include <array>
#include <cstdint>

namespace {

// Bytes 0x80..0x9F of Windows-1252; the rest of the byte range is Latin-1 and maps to itself.
// Undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char NarrowOne(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return CodePage::DefaultChar;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

namespace CodePage {

void AppendFromUtf16(std::string& out, std::u16string_view text) {
    // Sized once and written through a pointer: the exports call this for every value.
    const size_t at = out.size();
    out.resize(at + text.size());
    char* dst = out.data() + at;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            *dst++ = static_cast<char>(c);
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i; // one character outside the code page, one default character
        }
        *dst++ = NarrowOne(c);
    }
    out.resize(static_cast<size_t>(dst - out.data()));
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    AppendFromUtf16(out, text);
    return out;
}

void AppendToUtf16(std::u16string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    for (const char ch : text) {
        const auto b = static_cast<uint8_t>(ch);
        out.push_back(b >= 0x80 && b < 0xA0 ? HighControls[b - 0x80] : char16_t{b});
    }
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    AppendToUtf16(out, text);
    return out;
}

} // namespace CodePage
