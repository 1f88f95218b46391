// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A value to search for, as a user types it in the radix a signal shows: the bits it fixes
// (care) and what they must be (want). Pure functions: any thread.
//
// Binary ("1010", "0b10_10") and hexadecimal ("x1F", "0x1F", "1F") take x, X or ? as a digit
// that matches anything (one bit, or four); "_" may separate digits. Unsigned decimal takes
// digits; signed decimal a leading "-" too, the value stored as the field's two's complement.
// "0x" or "0b" in front reads the rest in that radix whatever the signal's. A lone leading "x"
// is the hexadecimal prefix the display writes in the decimal radices; in hexadecimal only
// where hexadecimal digits alone follow it ("xA5" is A5, "xxxxxxA5" six digits that match
// anything and A5); in binary it is a digit.
// Positions the text does not reach are zero, as the display's leading zeros say; a one above
// the field's width, or a decimal value outside its range, is refused.

#include <cstdint>
#include <string>
#include <string_view>

struct ValuePattern {
    uint32_t care = 0; // the bits that must match
    uint32_t want = 0; // their values; zero wherever care is not

    bool Matches(uint32_t value) const { return (value & care) == want; }
};

// Reads text as a value of a numBits-bit field in radix (Radix of model/Signal.h). False with
// a sentence that quotes the text when it is not one; pattern is left alone then.
bool ParseValuePattern(std::string_view text, int32_t radix, int32_t numBits, ValuePattern& pattern,
                       std::string& error);
