// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ValuePattern.h"

#include "model/Signal.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// Turns the text a user types for a search into a care/want bit pair that can be tested against
// 32-bit values. The trimmed text passes through prefix stripping, which settles the base, and
// then takes one of two paths. Decimal text is accumulated as a magnitude and range-checked, while
// binary or hexadecimal text is shifted in digit by digit, building both masks together. Every
// refusal leaves before the pattern is assigned, so a failed parse changes only the error text.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of digit c in base (2 or 16), -1 for a don't-care digit, -2 for no digit.
int DigitValue(char c, int base) {
    if (c == 'x' || c == 'X' || c == '?') {
        return -1;
    }
    int d = -2;
    if (c >= '0' && c <= '9') {
        d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
    }
    // The -2 of a non-digit is below either base and passes through unchanged; a real digit too
    // large for the base, such as 7 in binary, becomes -2 here.
    return d < base ? d : -2;
}

std::string FieldName(int32_t numBits) {
    return "the " + std::to_string(numBits) + "-bit field";
}

} // namespace

bool ParseValuePattern(std::string_view text, int32_t radix, int32_t numBits, ValuePattern& pattern,
                       std::string& error) {
    const std::string_view t = Trimmed(text);
    auto fail = [&](const std::string& why) {
        error = "The value \"" + std::string(t) + "\" " + why + ".";
        return false;
    };
    if (radix < RadixUnsigned || radix > RadixBinary) {
        return fail("cannot be searched for: the signal's radix is unknown");
    }
    const uint32_t field = CSignal::MaskFor(numBits);
    std::string_view digits = t;
    int base = radix == RadixHex ? 16 : radix == RadixBinary ? 2 : 10;
    // A prefix where its letter cannot be a digit of the signal's own radix.
    auto strip = [&](std::string_view prefix, int prefixBase) {
        // Only the typed text is lowered, so the prefix passed in must already be lower case;
        // "0X1F" then matches "0x".
        if (digits.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), digits.begin(),
                       [](char p, char c) { return p == (c >= 'A' && c <= 'Z' ? c + 32 : c); })) {
            digits.remove_prefix(prefix.size());
            base = prefixBase;
            return true;
        }
        return false;
    };
    // In hexadecimal, x is also a digit that matches anything: "xxxxxxA5" is six of them and
    // A5, never the prefix and "xxxxxA5". A leading x is the display's prefix only where
    // hexadecimal digits alone follow it, as they do in what the display writes ("xA5").
    const auto onlyDigitsAfterX = [&] {
        // A lone "x" fails the size test and stays a digit that matches any four bits.
        return digits.size() > 1 && std::all_of(digits.begin() + 1, digits.end(), [](char c) {
                   return c == '_' || std::isxdigit(static_cast<unsigned char>(c)) != 0;
               });
    };
    // "0x" is tried first, since its leading 0 would hide the x. In binary neither is stripped:
    // "0x1" is the three digits zero, anything, one.
    if (radix != RadixBinary && !strip("0x", 16) && (radix != RadixHex || onlyDigitsAfterX())) {
        strip("x", 16);
    }
    // In hexadecimal, "0b1" is the number 0xB1, so the prefix is not looked for there, nor after a
    // hexadecimal prefix was removed.
    if (radix != RadixHex && base != 16) {
        strip("0b", 2);
    }

    if (base == 10) {
        const bool negative = !digits.empty() && digits.front() == '-';
        if (negative) {
            digits.remove_prefix(1);
        }
        if (digits.empty()) {
            return fail("has no digits");
        }
        uint64_t magnitude = 0;
        for (char c : digits) {
            if (c == 'x' || c == 'X' || c == '?') {
                return fail("is decimal: a digit that matches anything is for binary and "
                            "hexadecimal values");
            }
            if (c < '0' || c > '9') {
                return fail("is not a decimal number");
            }
            magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
            // Checked after each digit, so magnitude never exceeds 2^32 before the next
            // multiplication and cannot wrap 64 bits, however long the text.
            if (magnitude > std::numeric_limits<uint32_t>::max() + uint64_t{1}) {
                return fail("is larger than any value of " + FieldName(numBits));
            }
        }
        // The width limits also keep the shifts by numBits - 1 below within range.
        const bool sign = radix == RadixSigned && numBits >= 1 && numBits <= 32;
        // "-0" counts as plain zero and is accepted even where the signal has no sign.
        if (negative && magnitude != 0) {
            if (!sign) {
                return fail(radix == RadixSigned ? "is negative, but " + FieldName(numBits) +
                                                       " has no sign bit in the sample"
                                                 : "is negative, but the signal shows values "
                                                   "without a sign");
            }
            const uint64_t lowest = uint64_t{1} << (numBits - 1);
            if (magnitude > lowest) {
                return fail("is less than the lowest value of " + FieldName(numBits) + ", -" +
                            std::to_string(lowest));
            }
            // Bits above the field must match as zero. With an 8-bit mask, -3 wraps to 0xFFFFFFFD
            // and is cut to 0xFD.
            pattern = {0xFFFFFFFFu, static_cast<uint32_t>(0 - magnitude) & field};
            return true;
        }
        // A signed 8-bit field ends at 127, an unsigned one at its full mask.
        const uint64_t highest = sign ? (uint64_t{1} << (numBits - 1)) - 1 : uint64_t{field};
        if (magnitude > highest) {
            return fail("is more than the highest value of " + FieldName(numBits) + ", " +
                        std::to_string(highest));
        }
        pattern = {0xFFFFFFFFu, static_cast<uint32_t>(magnitude)};
        return true;
    }

    const int bitsPerDigit = base == 16 ? 4 : 1;
    const uint64_t digitMask = (uint64_t{1} << bitsPerDigit) - 1;
    uint64_t care = 0;
    uint64_t want = 0;
    int written = 0; // bits the digits cover, at most 64
    for (char c : digits) {
        if (c == '_') {
            continue;
        }
        const int d = DigitValue(c, base);
        if (d == -2) {
            return fail(base == 16 ? "is not a hexadecimal value such as x1F or x?F"
                                   : "is not a binary value such as 10x1");
        }
        // Refuses before a one would be shifted out of the 64 bits. Zeros and match-anything
        // digits leave want at zero, so any number of them may lead.
        if ((want >> (64 - bitsPerDigit)) != 0) {
            return fail("is wider than " + FieldName(numBits));
        }
        care = (care << bitsPerDigit) | (d < 0 ? 0 : digitMask);
        want = (want << bitsPerDigit) | (d < 0 ? 0 : static_cast<uint64_t>(d));
        // Capped so that a long run of digits cannot overflow the count.
        written = std::min(written + bitsPerDigit, 64);
    }
    // Separators are not counted, so "__" ends here as well.
    if (written == 0) {
        return fail("has no digits");
    }
    if ((want & ~uint64_t{field}) != 0) {
        return fail("is wider than " + FieldName(numBits));
    }
    // Above the digits, zeros as the display would show them.
    const uint64_t beyond = written >= 64 ? 0 : ~uint64_t{0} << written;
    const auto care32 = static_cast<uint32_t>(care | beyond);
    // Keeps want zero wherever care is, as Matches needs. Hexadecimal "1?" gives care 0xFFFFFFF0
    // and want 0x10, matching 0x10 to 0x1F.
    pattern = {care32, static_cast<uint32_t>(want) & care32};
    return true;
}
