// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SignalValues.h"

#include "platform/HotLoop.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Built at -O3 (see model/CMakeLists.txt): a block read widens the values in vectors.

namespace value_store {

// Picks how densely a store packs its values, then reads the packed values back widened to 32 bits
// or searches them for samples that differ from their predecessor. The view's methods switch on
// the packing and pass a typed pointer to a helper: byte, half and word stores share templates
// that compare sample by sample, while bit stores turn a 64-bit word into a mask of changes. In
// the searches end is exclusive, and the templates need from >= 1 because they read the sample
// before it.
Packing PackingFor(uint32_t widest) {
    const auto bits = static_cast<int>(std::bit_width(widest));
    // bit_width(0) is 0, so a widest of 0 still takes one bit a value; 0x1FF has width 9 and goes
    // to Halves.
    if (bits <= 1) {
        return Packing::Bits;
    }
    if (bits <= 8) {
        return Packing::Bytes;
    }
    return bits <= 16 ? Packing::Halves : Packing::Words;
}

size_t StoreWords(Packing packing, int64_t n) {
    // A negative n counts as 0 and takes no words; without the clamp the cast would turn it into a
    // huge size.
    const auto count = static_cast<size_t>(std::max<int64_t>(n, 0));
    switch (packing) {
    case Packing::Bits:
        // Each division rounds up so that a partly filled last word is counted: 130 one-bit values
        // take (130 + 63) / 64 = 3 words.
        return (count + 63) / 64;
    case Packing::Bytes:
        return (count + 7) / 8;
    case Packing::Halves:
        return (count + 3) / 4;
    case Packing::Words:
        break;
    }
    return (count + 1) / 2;
}

} // namespace value_store

namespace {

// The 64 bits of word as 64 values of 0 and 1.
KORVANE_AVX2_CLONE void WidenWordBits(const uint64_t* __restrict words, int64_t count,
                                      uint32_t* __restrict out) {
    for (int64_t w = 0; w < count; ++w) {
        const uint64_t bits = words[w];
        for (int k = 0; k < 64; ++k) {
            out[64 * w + k] = static_cast<uint32_t>(bits >> k) & 1u;
        }
    }
}

// The restrict qualifiers promise that in and out do not overlap. Byte pointers may otherwise
// alias anything, which would hold back vectorising the loop.
KORVANE_AVX2_CLONE void WidenBytes(const uint8_t* __restrict in, int32_t n,
                                   uint32_t* __restrict out) {
    for (int32_t k = 0; k < n; ++k) {
        out[k] = in[k];
    }
}

KORVANE_AVX2_CLONE void WidenHalves(const uint16_t* __restrict in, int32_t n,
                                    uint32_t* __restrict out) {
    for (int32_t k = 0; k < n; ++k) {
        out[k] = in[k];
    }
}

// WidenWordBits only takes words from their bit 0, so the run is split around word boundaries.
// With first = 60 and n = 200, samples 60..63 go singly, three whole words give 192 values, and
// the last 4 go singly again.
void ReadBits(const uint64_t* words, int32_t first, int32_t n, uint32_t* out) {
    int32_t k = 0;
    // Up to the next word's start one by one, whole words in one pass, the rest one by one.
    for (; k < n && ((first + k) & 63) != 0; ++k) {
        const int32_t i = first + k;
        out[k] = static_cast<uint32_t>(words[i >> 6] >> (i & 63)) & 1u;
    }
    // Here first + k is a multiple of 64 unless the run has already ended, in which case whole is
    // 0.
    const int32_t whole = (n - k) / 64;
    if (whole > 0) {
        WidenWordBits(words + ((first + k) >> 6), whole, out + k);
        k += 64 * whole;
    }
    for (; k < n; ++k) {
        const int32_t i = first + k;
        out[k] = static_cast<uint32_t>(words[i >> 6] >> (i & 63)) & 1u;
    }
}

template <class T> int32_t FirstChangeIn(const T* p, int32_t from, int32_t end, uint32_t mask) {
    for (int32_t j = from; j < end; ++j) {
        // The mask is applied to the difference, so a change confined to bits outside it does not
        // count.
        if (((uint32_t{p[j]} ^ uint32_t{p[j - 1]}) & mask) != 0) {
            return j;
        }
    }
    return end;
}

template <class T> int32_t LastChangeIn(const T* p, int32_t from, int32_t end, uint32_t mask) {
    // Walking down from end - 1 makes the first hit the last change; an empty range falls straight
    // through to from - 1.
    for (int32_t j = end - 1; j >= from; --j) {
        if (((uint32_t{p[j]} ^ uint32_t{p[j - 1]}) & mask) != 0) {
            return j;
        }
    }
    return from - 1;
}

// Bit k of the result is set where sample 64 k' + k differs from the sample before it, for word
// k' of the store (sample 0 has none before it and never differs).
inline uint64_t BitChanges(const uint64_t* words, int32_t k) {
    // The shift below moves each sample onto its successor's bit, which leaves bit 0 to be filled
    // with the previous word's top sample. Word 0 uses its own bit 0 there, so sample 0 cancels
    // out. A word of binary 0110 gives 1010: changes at samples 1 and 3.
    const uint64_t before = k > 0 ? words[k - 1] >> 63 : words[0] & 1u;
    return words[k] ^ ((words[k] << 1) | before);
}

// The changes of word k that lie in from..end - 1.
inline uint64_t BitChangesWithin(const uint64_t* words, int32_t k, int32_t from, int32_t end) {
    uint64_t d = BitChanges(words, k);
    if (k == from >> 6) {
        d &= ~uint64_t{0} << (from & 63);
    }
    // When end is a multiple of 64 the last word belongs to the range entirely, and the mask would
    // come out as 0 and drop all its changes. For end = 70 it is 0x3F, keeping samples 64..69.
    if (k == (end - 1) >> 6 && (end & 63) != 0) {
        d &= (uint64_t{1} << (end & 63)) - 1;
    }
    return d;
}

// The changes of word k (k >= 1) with no range to cut them to: the words between the ends.
inline uint64_t InnerBitChanges(const uint64_t* words, int32_t k) {
    return words[k] ^ ((words[k] << 1) | (words[k - 1] >> 63));
}

int32_t FirstBitChange(const uint64_t* words, int32_t from, int32_t end) {
    // An empty range must leave before the word indices are formed, as end - 1 may lie in a word
    // before from's.
    if (from >= end) {
        return end;
    }
    const int32_t first = from >> 6;
    const int32_t last = (end - 1) >> 6;
    uint64_t d = BitChangesWithin(words, first, from, end);
    if (d != 0) {
        return 64 * first + std::countr_zero(d);
    }
    // Quiet words cost one exclusive or each, eight at a time.
    int32_t k = first + 1;
    // The block covers k..k + 7, all below last, because the last word still needs cutting to end.
    for (; k + 8 <= last; k += 8) {
        uint64_t any = 0;
        for (int32_t q = 0; q < 8; ++q) {
            any |= InnerBitChanges(words, k + q);
        }
        if (any != 0) {
            // k stays at the start of the block that holds a change, and the loop below finds the
            // exact word.
            break;
        }
    }
    for (; k < last; ++k) {
        d = InnerBitChanges(words, k);
        if (d != 0) {
            return 64 * k + std::countr_zero(d);
        }
    }
    // With a single word in the range, the first test has already covered it.
    if (last > first) {
        d = BitChangesWithin(words, last, from, end);
        if (d != 0) {
            return 64 * last + std::countr_zero(d);
        }
    }
    return end;
}

int32_t LastBitChange(const uint64_t* words, int32_t from, int32_t end) {
    if (from >= end) {
        return from - 1;
    }
    const int32_t first = from >> 6;
    const int32_t last = (end - 1) >> 6;
    uint64_t d = BitChangesWithin(words, last, from, end);
    if (d != 0) {
        // The highest set bit is the latest sample: countl_zero of 60 means bit 3 of the word.
        return 64 * last + 63 - std::countl_zero(d);
    }
    int32_t k = last - 1;
    // The block covers k - 7..k, so its lowest word is at least first + 1. That leaves the first
    // word for the cut at from and keeps InnerBitChanges at k >= 1.
    for (; k - 8 >= first; k -= 8) {
        uint64_t any = 0;
        for (int32_t q = 0; q < 8; ++q) {
            any |= InnerBitChanges(words, k - q);
        }
        if (any != 0) {
            break;
        }
    }
    for (; k > first; --k) {
        d = InnerBitChanges(words, k);
        if (d != 0) {
            return 64 * k + 63 - std::countl_zero(d);
        }
    }
    if (last > first) {
        d = BitChangesWithin(words, first, from, end);
        if (d != 0) {
            return 64 * first + 63 - std::countl_zero(d);
        }
    }
    return from - 1;
}

template <class T> int32_t CountChangesIn(const T* p, int32_t from, int32_t end, uint32_t mask) {
    int32_t n = 0;
    for (int32_t j = from; j < end; ++j) {
        n += ((uint32_t{p[j]} ^ uint32_t{p[j - 1]}) & mask) != 0 ? 1 : 0;
    }
    return n;
}

int32_t CountBitChanges(const uint64_t* words, int32_t from, int32_t end) {
    int32_t n = 0;
    // The from < end test keeps an empty range from reading any word; both end words are cut by
    // BitChangesWithin, so each change is counted once.
    for (int32_t k = from >> 6; from < end && k <= (end - 1) >> 6; ++k) {
        n += std::popcount(BitChangesWithin(words, k, from, end));
    }
    return n;
}

} // namespace

int32_t SignalValues::CountChanges(int32_t from, int32_t end, uint32_t mask) const {
    switch (m_packing) {
    case value_store::Packing::Bits:
        // One-bit values can only differ in bit 0, so a mask without it sees no change, and the
        // helper needs no mask.
        return (mask & 1u) == 0 ? 0
                                : CountBitChanges(static_cast<const uint64_t*>(m_data), from, end);
    case value_store::Packing::Bytes:
        return CountChangesIn(static_cast<const uint8_t*>(m_data), from, end, mask);
    case value_store::Packing::Halves:
        return CountChangesIn(static_cast<const uint16_t*>(m_data), from, end, mask);
    case value_store::Packing::Words:
        break;
    }
    return CountChangesIn(static_cast<const uint32_t*>(m_data), from, end, mask);
}

int32_t SignalValues::FirstChange(int32_t from, int32_t end, uint32_t mask) const {
    switch (m_packing) {
    case value_store::Packing::Bits:
        // Without bit 0 in the mask the answer is the same end that the search returns when it
        // finds nothing.
        return (mask & 1u) == 0 ? end
                                : FirstBitChange(static_cast<const uint64_t*>(m_data), from, end);
    case value_store::Packing::Bytes:
        return FirstChangeIn(static_cast<const uint8_t*>(m_data), from, end, mask);
    case value_store::Packing::Halves:
        return FirstChangeIn(static_cast<const uint16_t*>(m_data), from, end, mask);
    case value_store::Packing::Words:
        break;
    }
    return FirstChangeIn(static_cast<const uint32_t*>(m_data), from, end, mask);
}

int32_t SignalValues::LastChange(int32_t from, int32_t end, uint32_t mask) const {
    switch (m_packing) {
    case value_store::Packing::Bits:
        return (mask & 1u) == 0 ? from - 1
                                : LastBitChange(static_cast<const uint64_t*>(m_data), from, end);
    case value_store::Packing::Bytes:
        return LastChangeIn(static_cast<const uint8_t*>(m_data), from, end, mask);
    case value_store::Packing::Halves:
        return LastChangeIn(static_cast<const uint16_t*>(m_data), from, end, mask);
    case value_store::Packing::Words:
        break;
    }
    return LastChangeIn(static_cast<const uint32_t*>(m_data), from, end, mask);
}

void SignalValues::Read(int32_t first, int32_t n, uint32_t* out) const {
    // Leaves before any pointer arithmetic on m_data, which is null in a default view, and before
    // a negative n could become a huge memcpy size.
    if (n <= 0) {
        return;
    }
    switch (m_packing) {
    case value_store::Packing::Bits:
        ReadBits(static_cast<const uint64_t*>(m_data), first, n, out);
        return;
    case value_store::Packing::Bytes:
        WidenBytes(static_cast<const uint8_t*>(m_data) + first, n, out);
        return;
    case value_store::Packing::Halves:
        WidenHalves(static_cast<const uint16_t*>(m_data) + first, n, out);
        return;
    case value_store::Packing::Words:
        break;
    }
    std::memcpy(out, static_cast<const uint32_t*>(m_data) + first, sizeof(uint32_t) * size_t(n));
}
