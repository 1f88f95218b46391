// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/VcdNames.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr size_t kCodeChars = 126 - 33 + 1;

bool IsIdentifierChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

std::string Legalise(std::u16string_view name) {
    std::string out;
    out.reserve(name.size() + 1);
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (IsIdentifierChar(c)) {
            out += static_cast<char>(c);
            continue;
        }
        // One character outside the basic plane is one '_', not two.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            ++i;
        }
        out += '_';
    }
    if (out.empty() || (out[0] >= '0' && out[0] <= '9')) {
        out.insert(out.begin(), '_');
    }
    return out;
}

// Powers of ten from 1 fs to 100 s: the timescales VCD can state.
constexpr int kLargestExponent = 17;

uint64_t PowerOfTen(int exponent) {
    uint64_t p = 1;
    for (int i = 0; i < exponent; ++i) {
        p *= 10;
    }
    return p;
}

int TimescaleExponent(uint64_t femtoseconds) {
    int k = 0;
    while (femtoseconds != 0 && k < kLargestExponent && femtoseconds % PowerOfTen(k + 1) == 0) {
        ++k;
    }
    return k;
}

struct Unit {
    std::string_view name;
    int exponent; // femtoseconds per unit, as a power of ten
};

constexpr Unit kUnits[] = {{"s", 15}, {"ms", 12}, {"us", 9}, {"ns", 6}, {"ps", 3}, {"fs", 0}};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

void AppendVcdIdentifier(std::string& out, size_t index) {
    // Bijective base 94: every code of one length comes before any longer one.
    do {
        out += static_cast<char>(33 + index % kCodeChars);
        index /= kCodeChars;
    } while (index-- > 0);
}

std::vector<std::string> LegalVcdNames(const std::vector<std::u16string_view>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    std::unordered_set<std::string> taken;
    // Where the search for a free suffix of each name goes on, so many equal names stay linear.
    std::unordered_map<std::string, uint64_t> nextSuffix;
    for (std::u16string_view name : names) {
        const std::string base = Legalise(name);
        std::string candidate = base;
        if (taken.count(candidate) != 0) {
            uint64_t& n = nextSuffix.try_emplace(base, 2).first->second;
            do {
                candidate = base + "_" + std::to_string(n++);
            } while (taken.count(candidate) != 0);
        }
        taken.insert(candidate);
        out.push_back(std::move(candidate));
    }
    return out;
}

std::string SamplePeriod::Timescale() const {
    static constexpr const char* kUnitNames[] = {"fs", "ps", "ns", "us", "ms", "s"};
    const int k = TimescaleExponent(femtoseconds);
    return std::to_string(PowerOfTen(k % 3)) + " " + kUnitNames[k / 3];
}

uint64_t SamplePeriod::TicksPerSample() const {
    return femtoseconds / PowerOfTen(TimescaleExponent(femtoseconds));
}

bool ParseSamplePeriod(std::string_view text, SamplePeriod& period, std::string& error) {
    // Not a literal + a temporary string: g++ 12 warns of overlapping copies there at -O3.
    const std::string quoted = std::string(1, '"').append(text).append(1, '"');
    auto fail = [&](const char* why) {
        error = "The sample period " + quoted + " " + why + ".";
        return false;
    };
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    uint64_t mantissa = 0;
    int fractionDigits = 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        digits = true;
        if (__builtin_mul_overflow(mantissa, 10u, &mantissa) ||
            __builtin_add_overflow(mantissa, static_cast<uint64_t>(c - '0'), &mantissa)) {
            return fail("is too large");
        }
        fractionDigits += point ? 1 : 0;
    }
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    size_t end = text.size();
    while (end > i && IsBlank(text[end - 1])) {
        --end;
    }
    const std::string_view unitText = text.substr(i, end - i);
    const Unit* unit = nullptr;
    for (const Unit& u : kUnits) {
        if (u.name == unitText) {
            unit = &u;
        }
    }
    if (!digits || unit == nullptr) {
        return fail("is not a time such as 10ns or 1us (units s, ms, us, ns, ps, fs)");
    }
    if (mantissa == 0) {
        return fail("is zero");
    }
    // Trailing zeros of the fraction say nothing: 2.50ns is 2.5ns.
    while (fractionDigits > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --fractionDigits;
    }
    if (fractionDigits > unit->exponent) {
        return fail("is not a whole number of femtoseconds");
    }
    uint64_t femtoseconds = 0;
    if (__builtin_mul_overflow(mantissa, PowerOfTen(unit->exponent - fractionDigits),
                               &femtoseconds)) {
        return fail("is too large");
    }
    const SamplePeriod parsed{femtoseconds};
    // Sample indices are below 2^31, so every timestamp then fits in 64 bits.
    if (parsed.TicksPerSample() > (uint64_t{1} << 32)) {
        return fail("needs more than 2^32 ticks of a VCD timescale per sample");
    }
    period = parsed;
    return true;
}

SamplePeriod SamplePeriodFromSeconds(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        return {};
    }
    const double femtoseconds = std::round(seconds * 1e15);
    // 2^64 is exactly representable; anything at or above it stays at the largest period.
    constexpr double kBeyond = 18446744073709551616.0;
    SamplePeriod period{femtoseconds < 1          ? uint64_t{1}
                        : femtoseconds >= kBeyond ? std::numeric_limits<uint64_t>::max()
                                                  : static_cast<uint64_t>(femtoseconds)};
    constexpr uint64_t kMostTicks = uint64_t{1} << 32;
    while (period.TicksPerSample() > kMostTicks) {
        const uint64_t step = PowerOfTen(TimescaleExponent(period.femtoseconds) + 1);
        const uint64_t down = period.femtoseconds / step * step;
        // To the nearer multiple of the coarser step; upwards only where that cannot overflow.
        const bool up = period.femtoseconds - down >= step / 2 &&
                        down <= std::numeric_limits<uint64_t>::max() - step;
        period.femtoseconds = up ? down + step : down;
    }
    return period;
}
