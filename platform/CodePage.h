// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion between UTF-16 and "the system's 8-bit code page", used for names in the
// exports and for the 8-bit strings of older document files. Linux has no system code page,
// so this is fixed to Windows-1252, the code page Western systems write these files in.
// A character the code page lacks becomes the default character '?'; a surrogate pair (one
// character) becomes a single '?'. The five bytes 1252 leaves undefined map to and from the
// C1 controls of the same value, so every byte survives a round trip. Pure functions: any
// thread.

#include <string>
#include <string_view>

namespace CodePage {

inline constexpr char DefaultChar = '?';

// Appends the 8-bit form of text to out.
void AppendFromUtf16(std::string& out, std::u16string_view text);
std::string FromUtf16(std::u16string_view text);

// Appends the UTF-16 form of 8-bit text to out.
void AppendToUtf16(std::u16string& out, std::string_view text);
std::u16string ToUtf16(std::string_view text);

} // namespace CodePage
