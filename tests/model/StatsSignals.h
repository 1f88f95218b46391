// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: the signals the statistics' tests measure, made from plain values.

#include "model/Signal.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

inline std::unique_ptr<CSignal> MakeSignal(const std::vector<uint32_t>& v, int32_t numBits) {
    auto s = std::make_unique<CSignal>(nullptr);
    s->SetField(0, numBits);
    s->SetValues(v.data(), int32_t(v.size()));
    return s;
}

// Values below distinct, each held until a 1-in-hold draw picks the next.
inline std::vector<uint32_t> RandomBus(size_t n, uint32_t distinct, int hold, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(n);
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (rng() % uint32_t(hold) == 0)
            value = rng() % distinct;
        v[i] = value;
    }
    return v;
}
