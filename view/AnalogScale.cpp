// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/AnalogScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int32_t kMinGraphHeight = 32;
constexpr int32_t kMaxGraphHeight = 1024;
// The Shift+wheel factors, exactly: narrowing and widening are not quite inverse.
constexpr double kNarrow = 0.75;
constexpr double kWiden = 1.33333;

int32_t Trunc32(double v) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(v), lo, hi));
}
} // namespace

int32_t AnalogValueToY(uint32_t v, const AnalogScale& s, int32_t y0, int32_t down) {
    // A sign bit outside the sample word is never set.
    if (s.isSigned && s.numBits >= 1 && s.numBits <= 32 && (v >> (s.numBits - 1) & 1u) != 0) {
        v |= ~s.mask;
    }
    const auto d = static_cast<int32_t>(v - static_cast<uint32_t>(s.min));
    const auto r =
        static_cast<int32_t>(static_cast<uint32_t>(s.max) - static_cast<uint32_t>(s.min));
    const double top = y0;
    const double bottom = y0 + static_cast<double>(down) * s.graphHeight;
    if (r == 0) {
        return y0;
    }
    const double y = std::trunc(bottom - down * (static_cast<double>(d) / r) * s.graphHeight);
    // Clamped towards the top first, then towards the bottom, as on the screen.
    const double lo = std::min(top, bottom);
    const double hi = std::max(top, bottom);
    const double clamped =
        down > 0 ? std::min(std::max(y, top), bottom) : std::max(std::min(y, top), bottom);
    // A graph taller than the coordinates reach keeps its far end at the last one they hold.
    return Trunc32(std::clamp(clamped, lo, hi));
}

int32_t WheelGraphHeight(int32_t height, bool up) {
    if (up) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{height} * 2, kMaxGraphHeight));
    }
    return std::max(height / 2, kMinGraphHeight);
}

ValueRange WheelValueRange(ValueRange range, int32_t top, int32_t bottom, int32_t y, bool up) {
    if (bottom <= top) {
        return range;
    }
    const double c = (static_cast<double>(y) - top) / (static_cast<double>(bottom) - top);
    const double v = (1 - c) * range.max + c * range.min;
    const double f = up ? kNarrow : kWiden;
    return ValueRange{Trunc32(v - f * (v - range.min)), Trunc32(v - f * (v - range.max))};
}
