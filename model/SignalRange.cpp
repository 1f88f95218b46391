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
    const SignalValues values = Values();
    // A sign bit outside the word is never set, so such a field stays non-negative.
    const bool isSigned = m_radix == RadixSigned;
    const bool hasSign = m_numBits >= 1 && m_numBits <= 32;
    const uint32_t signBit = isSigned && hasSign ? uint32_t{1} << (m_numBits - 1) : 0;
    int32_t slo = std::numeric_limits<int32_t>::max();
    int32_t shi = std::numeric_limits<int32_t>::min();
    uint32_t ulo = std::numeric_limits<uint32_t>::max();
    uint32_t uhi = 0;
    values.ForBlocks(first, last + 1, [&](const uint32_t* v, int32_t, int32_t n) {
        if (isSigned) {
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t x = (v[i] & signBit) ? (v[i] | ~m_mask) : v[i];
                slo = std::min(slo, static_cast<int32_t>(x));
                shi = std::max(shi, static_cast<int32_t>(x));
            }
        } else {
            const auto [lo, hi] = std::minmax_element(v, v + n);
            ulo = std::min(ulo, *lo);
            uhi = std::max(uhi, *hi);
        }
    });
    min = isSigned ? double(slo) : double(ulo);
    max = isSigned ? double(shi) : double(uhi);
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
