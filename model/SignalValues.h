// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A read-only view of one signal's values as the unsigned 32-bit numbers they are, whatever
// width the signal's store keeps them at: Value(i) for one, Read and Block for runs of them in
// the hot loops. Nothing but the store and this view knows how the values are packed. Valid
// until the signal's values are next written; any thread that reads them meanwhile.

#include <cstddef>
#include <cstdint>

namespace value_store {
// How a store keeps its values: one bit, one byte, two or four bytes each. Bits fill 64-bit
// words from their lowest bit on, sample i at bit i % 64 of word i / 64.
enum class Packing : uint8_t { Bits, Bytes, Halves, Words };
// The narrowest packing that keeps every value whose set bits all lie in widest.
Packing PackingFor(uint32_t widest);
// The 64-bit words a store of n values (n >= 0) takes at packing.
size_t StoreWords(Packing packing, int64_t n);
} // namespace value_store

class SignalValues {
public:
    // A good length for a run of Block reads: long enough for whole vectors, short enough
    // for the scratch to live on the stack.
    static constexpr int32_t kBlockValues = 4096;

    SignalValues() = default;
    // count plain 32-bit values at values (none below 0).
    SignalValues(const uint32_t* values, int32_t count)
        : m_data(values), m_count(values != nullptr && count > 0 ? count : 0),
          m_packing(value_store::Packing::Words) {}

    int32_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    // Value i, for i in 0..Count() - 1.
    uint32_t Value(int32_t i) const {
        switch (m_packing) {
        case value_store::Packing::Bits:
            return static_cast<uint32_t>(static_cast<const uint64_t*>(m_data)[i >> 6] >> (i & 63)) &
                   1u;
        case value_store::Packing::Bytes:
            return static_cast<const uint8_t*>(m_data)[i];
        case value_store::Packing::Halves:
            return static_cast<const uint16_t*>(m_data)[i];
        case value_store::Packing::Words:
            break;
        }
        return static_cast<const uint32_t*>(m_data)[i];
    }
    // out[k] = Value(first + k) for k below n; first..first + n - 1 within the values.
    void Read(int32_t first, int32_t n, uint32_t* out) const;
    // Values first..first + n - 1 (all within the values) side by side: the store itself
    // where it keeps them as 32-bit words, else decoded into scratch, which must have room for
    // n values.
    const uint32_t* Block(int32_t first, int32_t n, uint32_t* scratch) const {
        if (m_packing == value_store::Packing::Words) {
            return static_cast<const uint32_t*>(m_data) + first;
        }
        Read(first, n, scratch);
        return scratch;
    }

    // The store's 64-bit words where it keeps one bit a sample (sample i at bit i % 64 of word
    // i / 64), for loops that take 64 samples at once; null for any other packing.
    const uint64_t* BitWords() const {
        return m_packing == value_store::Packing::Bits ? static_cast<const uint64_t*>(m_data)
                                                       : nullptr;
    }

    // The first j in from..end - 1 (from >= 1) whose value differs from the one before it
    // under mask; end when there is none. One bit a sample is searched 64 samples at a time.
    int32_t FirstChange(int32_t from, int32_t end, uint32_t mask) const;
    // The last such j in from..end - 1; from - 1 when there is none.
    int32_t LastChange(int32_t from, int32_t end, uint32_t mask) const;
    // How many such j lie in from..end - 1.
    int32_t CountChanges(int32_t from, int32_t end, uint32_t mask) const;

    // Hands take(v, at, n) the values first..end - 1 in order, n at a time from at, side by
    // side at v: all at once where the store keeps 32-bit words, else kBlockValues at a time
    // through a buffer on the stack.
    template <class Take> void ForBlocks(int32_t first, int32_t end, Take&& take) const {
        uint32_t scratch[kBlockValues];
        ForBlocks(first, end, scratch, kBlockValues, take);
    }
    // The same through a buffer of the caller's, of room values (at least 1).
    template <class Take>
    void ForBlocks(int32_t first, int32_t end, uint32_t* buffer, int32_t room, Take&& take) const {
        if (first >= end) {
            return;
        }
        if (m_packing == value_store::Packing::Words) {
            take(static_cast<const uint32_t*>(m_data) + first, first, end - first);
            return;
        }
        for (int32_t at = first; at < end; at += room) {
            const int32_t n = end - at < room ? end - at : room;
            Read(at, n, buffer);
            take(static_cast<const uint32_t*>(buffer), at, n);
        }
    }

private:
    friend class CSignal;
    SignalValues(const void* data, int32_t count, value_store::Packing packing)
        : m_data(data), m_count(data != nullptr && count > 0 ? count : 0), m_packing(packing) {}

    const void* m_data = nullptr;
    int32_t m_count = 0;
    value_store::Packing m_packing = value_store::Packing::Words;
};
