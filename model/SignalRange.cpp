// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Signal.h"

#include <algorithm>
#include <cmath>
#include <limits>

void CSignal::GetMinMax(int32_t first, int32_t last, double& min, double& max) const {
    min = 0;
    max = 0;
    if (last >= m_count) {
        last = m_count - 1;
    }
    first = std::max(first, 0);
    // In 64 bits: a far negative last minus a large first would overflow.
    if (int64_t{last} - first < 1) {
        return;
    }
    const uint32_t* v = m_values.get();
    if (m_radix == RadixSigned) {
        // A sign bit outside the word is never set, so such a field stays non-negative.
        const bool hasSign = m_numBits >= 1 && m_numBits <= 32;
        const uint32_t signBit = hasSign ? uint32_t{1} << (m_numBits - 1) : 0;
        int32_t lo = std::numeric_limits<int32_t>::max();
        int32_t hi = std::numeric_limits<int32_t>::min();
        for (int32_t i = first; i <= last; ++i) {
            const uint32_t x = (v[i] & signBit) ? (v[i] | ~m_mask) : v[i];
            lo = std::min(lo, static_cast<int32_t>(x));
            hi = std::max(hi, static_cast<int32_t>(x));
        }
        min = lo;
        max = hi;
    } else {
        const auto [lo, hi] = std::minmax_element(v + first, v + last + 1);
        min = *lo;
        max = *hi;
    }
}

namespace {
// Truncates toward zero; a range beyond int32 (an unsigned 32-bit field near its top) is held
// at the nearest int32 instead of converting out of range, which is undefined.
int32_t TruncateToInt32(double x) {
    const double t = std::trunc(x);
    if (t <= std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    if (t >= std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(t);
}
} // namespace

void CSignal::AutoRange(int32_t first, int32_t last) {
    double min = 0;
    double max = 0;
    GetMinMax(first, last, min, max);
    double margin = (max - min) * 0.05;
    if (margin == 0) {
        margin = 1;
    }
    m_min = TruncateToInt32(min - margin - 0.5);
    m_max = TruncateToInt32(max + margin + 0.5);
}
