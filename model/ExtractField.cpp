// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ExtractField.h"

#include "model/ChangeIndex.h"
#include "model/ValuePacking.h"
#include "platform/HotLoop.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Built at -O3 (see model/CMakeLists.txt): g++ does not vectorise these loops at -O2. The
// AVX2 clone handles eight words per step where the processor has it.

KORVANE_AVX2_CLONE void ExtractField(const uint8_t* __restrict words, uint32_t* __restrict out,
                                     int32_t n, int32_t shift, uint32_t mask) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, words + 4 * static_cast<int64_t>(i), sizeof w);
        if constexpr (std::endian::native == std::endian::big) {
            w = __builtin_bswap32(w);
        }
        out[i] = (w >> shift) & mask;
    }
}

namespace {

constexpr int32_t B = CChangeIndex::kBlock;

inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        w = __builtin_bswap32(w);
    }
    return w;
}

// `blocks` whole blocks of words from words, whose word before (words - 4) must be readable.
// A field's bits change exactly where the word's bits under it change, so the changes are
// gathered from the raw words and cut to the field once per block.
KORVANE_AVX2_CLONE void ExtractBlocks(const uint8_t* __restrict words, uint32_t* __restrict out,
                                      int32_t blocks, int32_t shift, uint32_t mask,
                                      uint32_t* __restrict changes, uint32_t* __restrict lo,
                                      uint32_t* __restrict hi) {
    for (int32_t b = 0; b < blocks; ++b) {
        const uint8_t* p = words + int64_t{4 * B} * b;
        uint32_t* o = out + int64_t{B} * b;
        uint32_t c = 0;
        uint32_t l = 0xFFFFFFFFu;
        uint32_t h = 0;
        for (int32_t k = 0; k < B; ++k) {
            const uint32_t w = LoadWord(p + 4 * k);
            const uint32_t v = (w >> shift) & mask;
            o[k] = v;
            c |= w ^ LoadWord(p + 4 * k - 4);
            l = std::min(l, v);
            h = std::max(h, v);
        }
        changes[b] = (c >> shift) & mask;
        lo[b] = l;
        hi[b] = h;
    }
}

// The block of count words (1..B) from word first into out[0..count), the first compared with
// word prev, through a buffer: block 0 has no word before it to read, and a short last block is
// padded with its last word, which adds neither a change nor an extreme.
void ExtractStaged(const uint8_t* words, uint32_t* out, int32_t first, int32_t count, int32_t prev,
                   int32_t shift, uint32_t mask, uint32_t& changes, uint32_t& lo, uint32_t& hi) {
    uint8_t in[4 * (B + 1)];
    std::memcpy(in, words + 4 * int64_t{prev}, 4);
    std::memcpy(in + 4, words + 4 * int64_t{first}, 4 * size_t(count));
    for (int32_t k = count; k < B; ++k) {
        std::memcpy(in + 4 + 4 * k, in + 4 * count, 4);
    }
    uint32_t values[B];
    ExtractBlocks(in + 4, values, 1, shift, mask, &changes, &lo, &hi);
    std::memcpy(out, values, 4 * size_t(count));
}

// A one-bit field straight from the words into its packed store: bit k of word b from sample
// 64 b + k, for `blocks` whole blocks from block `first` (>= 1, so the word before exists), and
// the blocks' nodes from the packed bits themselves.
void LaneNodes(uint64_t bits, uint32_t prev, uint32_t& changes, uint32_t& lo, uint32_t& hi) {
    changes = (bits ^ ((bits << 1) | prev)) != 0 ? 1u : 0u;
    lo = bits == ~uint64_t{0} ? 1u : 0u;
    hi = bits != 0 ? 1u : 0u;
}

void ExtractLanePortable(const uint8_t* words, uint64_t* store, int32_t first, int32_t blocks,
                         int32_t shift, uint32_t* changes, uint32_t* lo, uint32_t* hi) {
    for (int32_t b = first; b < first + blocks; ++b) {
        const uint8_t* p = words + int64_t{4 * B} * b;
        uint64_t bits = 0;
        for (int k = 0; k < B; ++k) {
            bits |= uint64_t{(LoadWord(p + 4 * k) >> shift) & 1u} << k;
        }
        store[b] = bits;
        if (changes != nullptr) {
            LaneNodes(bits, (LoadWord(p - 4) >> shift) & 1u, changes[b], lo[b], hi[b]);
        }
    }
}

#if defined(__x86_64__)
// Eight words to a vector: the field's bit shifted into each word's sign bit, and the eight
// sign bits taken at once.
__attribute__((target("avx2"))) void ExtractLaneAvx2(const uint8_t* words, uint64_t* store,
                                                     int32_t first, int32_t blocks, int32_t shift,
                                                     uint32_t* changes, uint32_t* lo,
                                                     uint32_t* hi) {
    const __m128i up = _mm_cvtsi32_si128(31 - shift);
    for (int32_t b = first; b < first + blocks; ++b) {
        const uint8_t* p = words + int64_t{4 * B} * b;
        uint64_t bits = 0;
        for (int j = 0; j < 8; ++j) {
            const __m256i x = _mm256_sll_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * j)), up);
            const auto byte = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(x)));
            bits |= uint64_t{byte} << (8 * j);
        }
        store[b] = bits;
        if (changes != nullptr) {
            LaneNodes(bits, (LoadWord(p - 4) >> shift) & 1u, changes[b], lo[b], hi[b]);
        }
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void ExtractLane(const uint8_t* words, uint64_t* store, int32_t first, int32_t blocks,
                 int32_t shift, uint32_t* changes, uint32_t* lo, uint32_t* hi) {
#if defined(__x86_64__)
    if (HasAvx2()) {
        ExtractLaneAvx2(words, store, first, blocks, shift, changes, lo, hi);
        return;
    }
#endif
    ExtractLanePortable(words, store, first, blocks, shift, changes, lo, hi);
}

} // namespace

void ExtractFieldPackedRange(const uint8_t* words, uint64_t* store, value_store::Packing packing,
                             int32_t n, int32_t first, int32_t end, int32_t shift, uint32_t mask,
                             uint32_t* changes, uint32_t* lo, uint32_t* hi) {
    end = std::min(end, n);
    if (first >= end) {
        return;
    }
    // A stretch of blocks at a time into a buffer that stays in the cache, then narrowed into
    // the store: the words are read once and the store written once at its own width. Words
    // go straight to the store.
    constexpr int32_t kStretch = 64;
    uint32_t buffer[kStretch * B];
    const bool direct = packing == value_store::Packing::Words && store != nullptr;
    uint32_t* const values = reinterpret_cast<uint32_t*>(store);
    const auto out = [&](int32_t at) { return direct ? values + at : buffer; };
    const auto pack = [&](int32_t at, int32_t count) {
        if (!direct && store != nullptr) {
            PackValues(buffer, count, store, packing, at);
        }
    };
    // Without nodes to write (values kept a bit a sample are their own), they go to a
    // stretch's worth of room that nobody reads.
    uint32_t spare[3][kStretch];
    const bool nodes = changes != nullptr;
    const auto node = [&](int which, int32_t k, int32_t from) {
        uint32_t* const at[3] = {changes, lo, hi};
        return nodes ? at[which] + k : spare[which] + (k - from);
    };
    const int32_t whole = n / B;
    int32_t b = first / B;
    if (b == 0) {
        // Block 0 has no word before it.
        const int32_t head = std::min(n, B);
        ExtractStaged(words, out(0), 0, head, 0, shift, mask, *node(0, 0, 0), *node(1, 0, 0),
                      *node(2, 0, 0));
        pack(0, head);
        b = 1;
    }
    const int32_t stop = std::min(whole, (end + B - 1) / B);
    if (packing == value_store::Packing::Bits && mask == 1u && store != nullptr && b < stop) {
        ExtractLane(words, store, b, stop - b, shift, changes, lo, hi);
        b = stop;
    }
    for (; b < stop; b += kStretch) {
        const int32_t blocks = std::min(kStretch, stop - b);
        ExtractBlocks(words + int64_t{4 * B} * b, out(b * B), blocks, shift, mask, node(0, b, b),
                      node(1, b, b), node(2, b, b));
        pack(b * B, blocks * B);
    }
    if (end == n && whole >= 1 && whole * B < n && first <= whole * B) {
        const int32_t a = whole * B;
        ExtractStaged(words, out(a), a, n - a, a - 1, shift, mask, *node(0, whole, whole),
                      *node(1, whole, whole), *node(2, whole, whole));
        pack(a, n - a);
    }
}

KORVANE_AVX2_CLONE void ShiftMaskValues(const uint32_t* in, uint32_t* out, int32_t n, int32_t shift,
                                        uint32_t mask) {
    for (int32_t i = 0; i < n; ++i) {
        out[i] = (in[i] >> shift) & mask;
    }
}
