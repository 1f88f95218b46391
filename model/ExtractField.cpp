// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ExtractField.h"

#include "model/ChangeIndex.h"
#include "model/ValuePacking.h"
#include "platform/HotLoop.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

} // namespace

void ExtractFieldSummarised(const uint8_t* words, uint32_t* out, int32_t n, int32_t shift,
                            uint32_t mask, uint32_t* changes, uint32_t* lo, uint32_t* hi) {
    if (n <= 0) {
        return;
    }
    const int32_t whole = n / B;
    ExtractStaged(words, out, 0, std::min(n, B), 0, shift, mask, changes[0], lo[0], hi[0]);
    if (whole > 1) {
        ExtractBlocks(words + 4 * B, out + B, whole - 1, shift, mask, changes + 1, lo + 1, hi + 1);
    }
    if (whole >= 1 && whole * B < n) {
        const int32_t a = whole * B;
        ExtractStaged(words, out + a, a, n - a, a - 1, shift, mask, changes[whole], lo[whole],
                      hi[whole]);
    }
}

void ExtractFieldPacked(const uint8_t* words, uint64_t* store, value_store::Packing packing,
                        int32_t n, int32_t shift, uint32_t mask, uint32_t* changes, uint32_t* lo,
                        uint32_t* hi) {
    if (packing == value_store::Packing::Words) {
        ExtractFieldSummarised(words, reinterpret_cast<uint32_t*>(store), n, shift, mask, changes,
                               lo, hi);
        return;
    }
    if (n <= 0) {
        return;
    }
    // A stretch of blocks at a time into a buffer that stays in the cache, then narrowed into
    // the store: the words are read once and the store written once at its own width.
    constexpr int32_t kStretch = 64;
    uint32_t buffer[kStretch * B];
    const int32_t whole = n / B;
    const int32_t head = std::min(n, B);
    ExtractStaged(words, buffer, 0, head, 0, shift, mask, changes[0], lo[0], hi[0]);
    PackValues(buffer, head, store, packing, 0);
    for (int32_t b = 1; b < whole; b += kStretch) {
        const int32_t blocks = std::min(kStretch, whole - b);
        ExtractBlocks(words + int64_t{4 * B} * b, buffer, blocks, shift, mask, changes + b, lo + b,
                      hi + b);
        PackValues(buffer, blocks * B, store, packing, b * B);
    }
    if (whole >= 1 && whole * B < n) {
        const int32_t a = whole * B;
        ExtractStaged(words, buffer, a, n - a, a - 1, shift, mask, changes[whole], lo[whole],
                      hi[whole]);
        PackValues(buffer, n - a, store, packing, a);
    }
}

KORVANE_AVX2_CLONE void ShiftMaskValues(const uint32_t* in, uint32_t* out, int32_t n, int32_t shift,
                                        uint32_t mask) {
    for (int32_t i = 0; i < n; ++i) {
        out[i] = (in[i] >> shift) & mask;
    }
}
