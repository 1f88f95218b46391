// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ValuePacking.h"

#include "platform/HotLoop.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Built at -O3 (see model/CMakeLists.txt): the narrowing loops vectorise; bits are gathered
// with the sign-bit mask of AVX2 where the processor has it, a portable loop beside it.

namespace {

KORVANE_AVX2_CLONE void NarrowToBytes(const uint32_t* __restrict v, int32_t n,
                                      uint8_t* __restrict out) {
    for (int32_t k = 0; k < n; ++k) {
        out[k] = static_cast<uint8_t>(v[k]);
    }
}

KORVANE_AVX2_CLONE void NarrowToHalves(const uint32_t* __restrict v, int32_t n,
                                       uint16_t* __restrict out) {
    for (int32_t k = 0; k < n; ++k) {
        out[k] = static_cast<uint16_t>(v[k]);
    }
}

// Bit k of word w from the lowest bit of v[64 w + k], for words whole words of values.
void GatherBitsPortable(const uint32_t* v, int32_t words, uint64_t* out) {
    for (int32_t w = 0; w < words; ++w) {
        const uint32_t* p = v + int64_t{64} * w;
        uint64_t bits = 0;
        for (int k = 0; k < 64; ++k) {
            bits |= uint64_t{p[k] & 1u} << k;
        }
        out[w] = bits;
    }
}

#if defined(__x86_64__)
// Eight values to a vector: each value's lowest bit shifted into its sign bit, and the eight
// sign bits taken at once.
__attribute__((target("avx2"))) void GatherBitsAvx2(const uint32_t* v, int32_t words,
                                                    uint64_t* out) {
    for (int32_t w = 0; w < words; ++w) {
        const uint32_t* p = v + int64_t{64} * w;
        uint64_t bits = 0;
        for (int j = 0; j < 8; ++j) {
            const __m256i x = _mm256_slli_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8 * j)), 31);
            const auto byte = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(x)));
            bits |= uint64_t{byte} << (8 * j);
        }
        out[w] = bits;
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void GatherBits(const uint32_t* v, int32_t words, uint64_t* out) {
#if defined(__x86_64__)
    if (HasAvx2()) {
        GatherBitsAvx2(v, words, out);
        return;
    }
#endif
    GatherBitsPortable(v, words, out);
}

} // namespace

void PackValues(const uint32_t* v, int32_t n, uint64_t* store, value_store::Packing packing,
                int32_t at) {
    if (n <= 0) {
        return;
    }
    switch (packing) {
    case value_store::Packing::Bits: {
        uint64_t* out = store + at / 64;
        const int32_t whole = n / 64;
        GatherBits(v, whole, out);
        if (whole * 64 < n) {
            uint64_t bits = 0;
            for (int32_t k = whole * 64; k < n; ++k) {
                bits |= uint64_t{v[k] & 1u} << (k - whole * 64);
            }
            out[whole] = bits;
        }
        return;
    }
    case value_store::Packing::Bytes:
        NarrowToBytes(v, n, reinterpret_cast<uint8_t*>(store) + at);
        return;
    case value_store::Packing::Halves:
        NarrowToHalves(v, n, reinterpret_cast<uint16_t*>(store) + at);
        return;
    case value_store::Packing::Words:
        break;
    }
    std::memcpy(reinterpret_cast<uint32_t*>(store) + at, v, sizeof(uint32_t) * size_t(n));
}

KORVANE_AVX2_CLONE uint32_t WidestOf(const uint32_t* v, int32_t n) {
    uint32_t widest = 0;
    for (int32_t k = 0; k < n; ++k) {
        widest |= v[k];
    }
    return widest;
}
