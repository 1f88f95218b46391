// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/RulerTicks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// Truncation towards zero, or nothing where the position lies beyond any pixel: huge or
// non-finite values must end the walk instead of reaching an undefined conversion.
std::optional<int> PixelOf(double x) {
    if (!(x > double(std::numeric_limits<int>::min()) - 1.0 &&
          x < double(std::numeric_limits<int>::max()) + 1.0))
        return std::nullopt;
    return static_cast<int>(std::trunc(x));
}

bool Accepted(int x, int a, int b, bool reversed, bool strict) {
    if (!reversed)
        return a <= x && x <= b;
    return strict ? (b < x && x < a) : (b <= x && x <= a);
}

// At most this many candidates are tried per list; real axes stop after 17 majors and one
// minor per six pixels, so the cap only matters for values at the edge of double precision.
constexpr int kMaxCandidates = 1 << 16;

} // namespace

RulerTicks ComputeTicks(int a, int b, double va, double vb, int minSpacing) {
    RulerTicks t;
    const long long e = minSpacing == 0 ? 1 : minSpacing;
    long long n = (static_cast<long long>(b) - a) / e;
    if (n == 0)
        return t;
    n = n < -8 ? -8 : (n > 8 ? 8 : n);

    const double range = vb - va;
    double step = range / double(n);
    if (!std::isfinite(step) || step == 0.0)
        return t;
    const bool reversed = step < 0;
    step = std::fabs(step);

    double mag = std::pow(10.0, std::floor(std::log10(step)));
    double norm = step / mag;
    // log10 may land a hair off an exact power of ten; keep norm within [1, 10).
    if (norm >= 10.0) {
        mag *= 10.0;
        norm = step / mag;
    } else if (norm < 1.0) {
        mag /= 10.0;
        norm = step / mag;
    }
    double major, minor;
    if (norm < 1.75) {
        major = 1 * mag;
        minor = 0.1 * mag;
    } else if (norm < 3.75) {
        major = 2 * mag;
        minor = 0.1 * mag;
    } else if (norm < 7) {
        major = 5 * mag;
        minor = 1 * mag;
    } else {
        major = 10 * mag;
        minor = 1 * mag;
    }

    const double scale = (double(b) - double(a)) / range;

    const double k0 = std::floor(va / major) + 1;
    for (int i = 0; i < kMaxCandidates; ++i) {
        const double value = (i + k0) * major;
        const auto x = PixelOf((value - va) * scale + a);
        if (!x || !Accepted(*x, a, b, reversed, false))
            break;
        t.majorValues.push_back(value);
        t.majorPositions.push_back(*x);
    }

    const double count = std::trunc(std::fabs(va - vb) / minor);
    if (!(count >= 1))
        return t;
    const double spacing = std::floor(std::fabs(double(a) - double(b)) / count);
    if (spacing <= 5)
        return t;
    const double m0 = std::floor(va / minor) + 1;
    for (int i = 0; i < kMaxCandidates; ++i) {
        const auto x = PixelOf(((i + m0) * minor - va) * scale + a);
        if (!x || !Accepted(*x, a, b, reversed, true))
            break;
        t.minorPositions.push_back(*x);
    }
    return t;
}

std::string FormatTickLabel(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string s(text);
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.erase(s.size() - 2);
    return s;
}
