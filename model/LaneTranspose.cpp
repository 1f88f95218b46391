// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LaneTranspose.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kWords = 64; // words of a block: one 64-bit word of each lane

void TransposePortable(const uint8_t* words, int32_t first, int32_t blocks,
                       uint64_t* const lanes[32]) {
    for (int32_t b = first; b < first + blocks; ++b) {
        const uint8_t* p = words + int64_t{4 * kWords} * b;
        uint64_t bits[32] = {};
        for (int i = 0; i < kWords; ++i) {
            uint32_t w;
            std::memcpy(&w, p + 4 * i, sizeof w);
            if constexpr (std::endian::native == std::endian::big) {
                w = __builtin_bswap32(w);
            }
            for (int k = 0; k < 32; ++k) {
                bits[k] |= uint64_t{(w >> k) & 1u} << i;
            }
        }
        for (int k = 0; k < 32; ++k) {
            if (lanes[k] != nullptr) {
                lanes[k][b] = bits[k];
            }
        }
    }
}

#if defined(__x86_64__)
// 32 words as four vectors, one for each byte of a word: byte p of vector d is byte d of word p.
__attribute__((target("avx2"))) inline void ByteColumns(const uint8_t* p, __m256i t[4]) {
    // Within each 128-bit half: the four words' byte 0, their byte 1, 2 and 3, a dword each.
    const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0,
                                           4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // The unpacking leaves the dwords of quads 0, 2, 4, 6, 1, 3, 5, 7 in that order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i s[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i)),
                                   group);
    }
    const __m256i lo01 = _mm256_unpacklo_epi32(s[0], s[1]);
    const __m256i hi01 = _mm256_unpackhi_epi32(s[0], s[1]);
    const __m256i lo23 = _mm256_unpacklo_epi32(s[2], s[3]);
    const __m256i hi23 = _mm256_unpackhi_epi32(s[2], s[3]);
    t[0] = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(lo01, lo23), order);
    t[1] = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(lo01, lo23), order);
    t[2] = _mm256_permutevar8x32_epi32(_mm256_unpacklo_epi64(hi01, hi23), order);
    t[3] = _mm256_permutevar8x32_epi32(_mm256_unpackhi_epi64(hi01, hi23), order);
}

// A byte's top bit of 32 words at once: the sign-bit mask gives bit 8 d + 7 of every word of a
// column, and doubling the bytes brings the next bit down to the top.
__attribute__((target("avx2"))) void TransposeAvx2(const uint8_t* words, int32_t first,
                                                   int32_t blocks, uint64_t* const lanes[32]) {
    for (int32_t b = first; b < first + blocks; ++b) {
        const uint8_t* p = words + int64_t{4 * kWords} * b;
        __m256i low[4];
        __m256i high[4];
        ByteColumns(p, low);
        ByteColumns(p + 128, high);
        for (int d = 0; d < 4; ++d) {
            __m256i a = low[d];
            __m256i c = high[d];
            for (int j = 0; j < 8; ++j) {
                const auto m0 = static_cast<uint32_t>(_mm256_movemask_epi8(a));
                const auto m1 = static_cast<uint32_t>(_mm256_movemask_epi8(c));
                uint64_t* lane = lanes[8 * d + 7 - j];
                if (lane != nullptr) {
                    lane[b] = uint64_t{m0} | (uint64_t{m1} << 32);
                }
                a = _mm256_add_epi8(a, a);
                c = _mm256_add_epi8(c, c);
            }
        }
    }
}
#endif

} // namespace

bool RunsLaneKernel(LaneKernel kernel) {
#if defined(__x86_64__)
    if (kernel == LaneKernel::Avx2) {
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
    }
#endif
    return kernel == LaneKernel::Portable;
}

LaneKernel BestLaneKernel() {
    return RunsLaneKernel(LaneKernel::Avx2) ? LaneKernel::Avx2 : LaneKernel::Portable;
}

void TransposeLanes(const uint8_t* words, int32_t first, int32_t blocks, uint64_t* const lanes[32],
                    LaneKernel kernel) {
    if (blocks <= 0) {
        return;
    }
#if defined(__x86_64__)
    if (kernel == LaneKernel::Avx2) {
        TransposeAvx2(words, first, blocks, lanes);
        return;
    }
#endif
    TransposePortable(words, first, blocks, lanes);
}
