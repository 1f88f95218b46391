// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SampleTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

// Everything here goes through from_chars and to_chars: the windowed program runs under the
// user's locale, and a decimal comma must never turn "1.5 us" into junk or "3.333" into "3,333".

namespace {

// Bytes of a blank at text[i] (space, tab, no-break space, narrow no-break space), 0 for none.
size_t BlankAt(std::string_view text, size_t i) {
    // i may equal the size, which gives an empty rest and 0, but must not exceed it, or substr
    // throws. The callers' loops therefore need no end check of their own.
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) {
        return 1;
    }
    if (rest.starts_with("\xC2\xA0")) {
        return 2;
    }
    if (rest.starts_with("\xE2\x80\xAF")) {
        return 3;
    }
    return 0;
}

// Works on bytes, and a blank can be one to three of them. From the end its length is not known
// beforehand, so each length k is tried and counts only if a blank of exactly k bytes starts
// there. In "5 s" the space lies two bytes from the end but is one byte long, so nothing is cut.
std::string_view Trimmed(std::string_view text) {
    size_t n = 0;
    while ((n = BlankAt(text, 0)) != 0) {
        text.remove_prefix(n);
    }
    for (bool more = true; more;) {
        more = false;
        for (size_t k = 1; k <= 3 && k <= text.size(); ++k) {
            if (BlankAt(text, text.size() - k) == k) {
                text.remove_suffix(k);
                more = true;
                break;
            }
        }
    }
    return text;
}

enum class Kind { Bare, Time, Rate };

// Why a text is not a quantity, or what kind it is.
enum class Reading {
    // The last two are kept apart from Junk so that the message can name the mix-up of m and M.
    Ok,
    Junk,
    TooLarge,
    Megaseconds,
    Millihertz,
};

struct Quantity {
    Kind kind = Kind::Bare;
    bool negative = false;
    double value = 0;        // the number as written, without its sign
    double scale = 1;        // of the prefix
    // A view into the text given to ReadQuantity, without the sign; it must not outlive that text.
    std::string_view digits; // the number as written
    // Set for "5." as well, where no digit follows the point.
    bool fraction = false;   // it has a decimal point
};

struct Prefix {
    std::string_view text;
    double scale;
};

// Either case is taken for every prefix but m and M, which name different things.
constexpr Prefix kTimePrefixes[] = {
    {"", 1},     {"f", 1e-15}, {"F", 1e-15}, {"p", 1e-12},       {"P", 1e-12},       {"n", 1e-9},
    {"N", 1e-9}, {"u", 1e-6},  {"U", 1e-6},  {"\xC2\xB5", 1e-6}, {"\xCE\xBC", 1e-6}, {"m", 1e-3},
};
constexpr Prefix kRatePrefixes[] = {
    {"", 1}, {"k", 1e3}, {"K", 1e3}, {"M", 1e6}, {"g", 1e9}, {"G", 1e9}, {"t", 1e12}, {"T", 1e12},
};

// The whole prefix must match, so the empty entry stands for the plain unit. scale is left alone
// when nothing matches.
bool FindPrefix(std::string_view text, const auto& table, double& scale) {
    for (const Prefix& p : table) {
        if (p.text == text) {
            scale = p.scale;
            return true;
        }
    }
    return false;
}

// Only text is folded, and only its ASCII letters, so the suffix must be passed in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view lowerSuffix) {
    if (text.size() < lowerSuffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - lowerSuffix.size());
    return std::equal(tail.begin(), tail.end(), lowerSuffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

Reading ReadUnit(std::string_view unit, Quantity& q) {
    if (unit.empty()) {
        q.kind = Kind::Bare;
        return Reading::Ok;
    }
    if (EndsWithNoCase(unit, "hz")) {
        const std::string_view prefix = unit.substr(0, unit.size() - 2);
        q.kind = Kind::Rate;
        // Caught before the table lookup, which would call it junk. The unit's own case does not
        // matter but the prefix's does, so "100 mhz" ends here too.
        if (prefix == "m") {
            return Reading::Millihertz;
        }
        return FindPrefix(prefix, kRatePrefixes, q.scale) ? Reading::Ok : Reading::Junk;
    }
    if (EndsWithNoCase(unit, "s")) {
        const std::string_view prefix = unit.substr(0, unit.size() - 1);
        q.kind = Kind::Time;
        if (prefix == "M") {
            return Reading::Megaseconds;
        }
        return FindPrefix(prefix, kTimePrefixes, q.scale) ? Reading::Ok : Reading::Junk;
    }
    return Reading::Junk;
}

// "[-]digits[.digits] [unit]", or ".5" and "5." as people type them.
Reading ReadQuantity(std::string_view text, Quantity& q) {
    text = Trimmed(text);
    if (!text.empty() && text[0] == '-') {
        q.negative = true;
        text.remove_prefix(1);
    }
    size_t i = 0;
    bool anyDigit = false;
    bool point = false;
    // Stops at the first character that cannot belong to the number, and what is left is read as
    // the unit. A second point or an exponent therefore fails there: "1.2.3" leaves ".3" and "1e3"
    // leaves "e3", both junk.
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point) {
            point = true;
        } else if (text[i] >= '0' && text[i] <= '9') {
            anyDigit = true;
        } else {
            break;
        }
    }
    // Refuses "", "." and "-", and also "- 5", since no blank is skipped after the sign.
    if (!anyDigit) {
        return Reading::Junk;
    }
    q.digits = text.substr(0, i);
    q.fraction = point;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + i, q.value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range || !std::isfinite(q.value)) {
        return Reading::TooLarge;
    }
    if (ec != std::errc() || end != text.data() + i) {
        return Reading::Junk;
    }
    size_t n = 0;
    while ((n = BlankAt(text, i)) != 0) {
        i += n;
    }
    return ReadUnit(text.substr(i), q);
}

// The value and the period share one kind of mistake: m and M.
const char* MixUp(Reading r) {
    return r == Reading::Megaseconds  ? "is in megaseconds; milliseconds are written ms"
           : r == Reading::Millihertz ? "is in millihertz; megahertz are written MHz"
                                      : nullptr;
}

// Division in C++ rounds toward zero, but a prefix needs rounding down. 100 ns has the decimal
// exponent -7: this gives -3, so nano and "100 ns", where -7 / 3 gives -2 and would print 0.1 µs.
int FloorDiv3(int x) {
    return x >= 0 ? x / 3 : -((2 - x) / 3);
}

// An exponent not listed, 0 among them, gives no prefix, so the limits passed to FormatSi must be
// 0 or one of these.
std::string_view PrefixName(int exponent) {
    switch (exponent) {
    case -15:
        return "f";
    case -12:
        return "p";
    case -9:
        return "n";
    case -6:
        return "\xC2\xB5";
    case -3:
        return "m";
    case 3:
        return "k";
    case 6:
        return "M";
    case 9:
        return "G";
    case 12:
        return "T";
    default:
        return "";
    }
}

std::string FormatSi(double x, int significantDigits, std::string_view unit, int minExponent,
                     int maxExponent) {
    // With at most 15 digits the rounded significand is a whole number that a double holds
    // exactly.
    const int digits = std::clamp(significantDigits, 1, 15);
    if (std::isnan(x)) {
        return "nan " + std::string(unit);
    }
    if (std::isinf(x)) {
        return (x < 0 ? "-inf " : "inf ") + std::string(unit);
    }
    const double a = std::fabs(x);
    // Rounded to the digits first (m times 10^k), so that 999.96 ns becomes 1 µs and
    // 12345.6 s keeps four digits, 12350 s.
    int d = a == 0 ? 0 : static_cast<int>(std::floor(std::log10(a)));
    // Scales by a positive power of ten either way, as negative powers are not exact in binary.
    // For the tiniest values that power overflows to infinity; falling back to a lets them print
    // as 0.
    auto significand = [&](int k) {
        const double m = std::nearbyint(k >= 0 ? a / std::pow(10.0, k) : a * std::pow(10.0, -k));
        return std::isfinite(m) ? m : a;
    };
    double m = significand(d - digits + 1);
    // Rounding may add a digit. For 999.96 ns at four digits d is -7 and m becomes 10000, so d
    // rises to -6 and m is worked out again as 1000, which selects micro and prints 1.
    if (m >= std::pow(10.0, digits)) {
        ++d;
        m = significand(d - digits + 1);
    }
    const int k = d - digits + 1;
    // The clamp keeps to the prefixes the unit allows: 3600 s has d = 3, which would select kilo,
    // but the upper limit for seconds is 0.
    const int exponent = std::clamp(FloorDiv3(d) * 3, minExponent, maxExponent);
    const double shown =
        k >= exponent ? m * std::pow(10.0, k - exponent) : m / std::pow(10.0, exponent - k);
    // Far below the smallest prefix the number prints as 0: a bounded number of decimals.
    const int decimals = std::clamp(exponent - k, 0, 30);
    // Room for the longest result: 309 digits before the point for the largest double, the point
    // and 30 decimals.
    char buf[400];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, shown, std::chars_format::fixed, decimals);
    std::string text(buf, ec == std::errc() ? end : buf);
    // Zeros are cut only behind a point; those of "12350" belong to the number.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // A value that rounded to nothing loses its sign, so "-0" is never printed. The test relies on
    // the point having been cut above, which turns "0.000" into "0".
    const bool zero = text.find_first_not_of("0") == std::string::npos;
    return (x < 0 && !zero ? "-" : "") + text + " " + std::string(PrefixName(exponent)) +
           std::string(unit);
}

} // namespace

bool ParsePeriodOrRate(std::string_view text, double& seconds, std::string& error) {
    auto fail = [&](std::string_view why) {
        error = "The sample period \"" + std::string(text) + "\" " + std::string(why) + ".";
        return false;
    };
    Quantity q;
    const Reading r = ReadQuantity(text, q);
    // Has to come before the general test below, which would report both mix-ups as plain junk.
    if (const char* mixUp = MixUp(r)) {
        return fail(mixUp);
    }
    if (r == Reading::TooLarge) {
        return fail("is too large");
    }
    if (r != Reading::Ok) {
        return fail("is not a time such as 10 ns or a rate such as 100 MHz");
    }
    if (q.kind == Kind::Bare) {
        return fail("needs a unit: a time such as 10 ns or a rate such as 100 MHz");
    }
    if (q.negative && q.value != 0) {
        return fail("is negative");
    }
    // Also takes "-0 s", which the test above lets through, and keeps the reciprocal below from
    // dividing by zero.
    if (q.value == 0) {
        return fail("is zero");
    }
    const bool rate = q.kind == Kind::Rate;
    // 100 MHz becomes 1 / (100 * 1e6) = 1e-8 s, that is 10 ns.
    const double s = rate ? 1.0 / (q.value * q.scale) : q.value * q.scale;
    // Written so that a NaN would fail too.
    if (!(s >= kMinSamplePeriodSeconds)) {
        return fail(rate ? "is faster than one sample a femtosecond" : "is shorter than 1 fs");
    }
    if (!(s <= kMaxSamplePeriodSeconds)) {
        return fail(rate ? "is slower than one sample an hour" : "is longer than 1 hour");
    }
    seconds = s;
    return true;
}

bool ParseGoTo(std::string_view text, std::optional<double> periodSeconds, int64_t& sample,
               std::string& error) {
    // Not a literal + a temporary string: g++ 12 warns of overlapping copies there at -O3.
    const std::string quoted = std::string(1, '"').append(Trimmed(text)).append(1, '"');
    auto fail = [&](std::string_view why) {
        error = quoted + " " + std::string(why) + ".";
        return false;
    };
    // A period of zero or less counts as none, so the division further down has a positive
    // divisor.
    const bool withTime = periodSeconds.has_value() && *periodSeconds > 0;
    const char* const notPlace =
        withTime ? "is not a sample number or a time such as 1.5 us" : "is not a sample number";
    constexpr int64_t kLast = std::numeric_limits<int32_t>::max();
    Quantity q;
    const Reading r = ReadQuantity(text, q);
    if (const char* mixUp = MixUp(r)) {
        return fail(mixUp);
    }
    if (r == Reading::Junk) {
        return fail(notPlace);
    }
    if (q.negative && q.value != 0) {
        return fail("is before the first sample");
    }
    if (r == Reading::TooLarge) {
        return fail("is beyond the last sample a capture can have");
    }
    switch (q.kind) {
    case Kind::Rate:
        return fail(withTime ? "is a frequency, not a sample number or a time"
                             : "is a frequency, not a sample number");
    case Kind::Bare: {
        // Refuses any point, even in "5." or "5.0", so digits holds nothing but digits from here
        // on.
        if (q.fraction) {
            return fail("is not a whole sample number");
        }
        // Tested on the double first, so that the integer read below cannot overflow.
        if (q.value > static_cast<double>(kLast)) {
            return fail("is beyond the last sample a capture can have");
        }
        int64_t n = 0;
        // Read again from the text as an integer. The sign is not in digits, so "-0" gives sample
        // 0.
        std::from_chars(q.digits.data(), q.digits.data() + q.digits.size(), n);
        sample = n;
        return true;
    }
    case Kind::Time:
        break;
    }
    if (!withTime) {
        return fail("is a time, but there is no sample period to count it in: give a sample "
                    "number");
    }
    const double at = q.value * q.scale / *periodSeconds;
    // Written so that a NaN fails too. An infinite quotient, from a long time over a tiny period,
    // also stops here, before the cast to an integer, which would be undefined for it.
    if (!(at <= static_cast<double>(kLast))) {
        return fail("is beyond the last sample a capture can have");
    }
    // 1.5 us over 10 ns is 149.99999999999997 in binary: that is sample 150, not 149.
    const double nearest = std::nearbyint(at);
    // Snaps to the nearest sample only within a relative 1e-9; otherwise the time belongs to the
    // sample already begun. 1.238 us over 10 ns is 123.8, so sample 123.
    const double whole =
        std::fabs(at - nearest) <= 1e-9 * std::max(1.0, at) ? nearest : std::floor(at);
    sample = static_cast<int64_t>(whole);
    return true;
}

// The upper limit of 0 means no prefix above a second.
std::string FormatSeconds(double seconds, int significantDigits) {
    return FormatSi(seconds, significantDigits, "s", -15, 0);
}

// Below a microhertz the prefix stays and decimals appear: 1e-9 Hz prints as "0.001 µHz".
std::string FormatHertz(double hertz, int significantDigits) {
    return FormatSi(hertz, significantDigits, "Hz", -6, 12);
}
