// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A summary of one signal's values that finds where they change, and what range they span,
// without visiting every sample: for each block of 64 samples the bits that change between
// neighbours (OR of each value XOR the one before) and the lowest and highest value, and above
// those, levels that combine 8 nodes of the level below. It takes about a tenth of the values'
// memory and answers in time logarithmic in the distance it looks across. Values kept a bit a
// sample are their own lowest levels: a node of 64 or 512 samples is read from 1 or 8 words
// of the bits as fast as from a node of its own, so only the levels above those are kept,
// a fiftieth of the bits' memory instead of one and a half times it.
// The values are passed to every query: they must be those of the last Build.
// Owned by its signal; user-interface thread only, no lock.

#include "model/SignalValues.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CChangeIndex {
public:
    static constexpr int32_t kBlock = 64; // samples per node of the lowest level
    static constexpr int32_t kFan = 8;    // nodes combined by one node of the level above

    // Summarises the values. Storage grows and is kept, as the values' store is.
    void Build(const SignalValues& values);
    // Build in pieces, for writers that summarise the values in the pass that produces them,
    // stretches of them on several threads: StartWriting(count, bits) gives the nodes of the
    // lowest level to write (null when count <= 0 or the values are kept a bit a sample),
    // each node written once by whichever writer covers its block exactly as Build would find
    // it; values kept a bit a sample instead call WriteBits for each stretch once its values
    // are written. FinishWriting then builds the levels above.
    uint32_t* StartWriting(int32_t count, bool bits, uint32_t*& lo, uint32_t*& hi);
    // The nodes of the lowest kept level over the values first..end - 1 of a bit a sample
    // (first a multiple of kStretchBits, end too or the count), but the change into first.
    void WriteBits(const SignalValues& values, int32_t first, int32_t end);
    static constexpr int32_t kStretchBits = kBlock * kFan * kFan;
    void FinishWriting(const SignalValues& values);
    // Grows the storage for a Build of count values, kept a bit a sample when bits. May throw
    // std::bad_alloc, and leaves the summary as it was when it does.
    void Reserve(int32_t count, bool bits = false);
    // The memory its nodes hold, their room included.
    size_t NodeBytes() const;

    int32_t Count() const { return m_count; }
    // Different after every Build, across all signals: what was drawn from the values is
    // still current as long as this is.
    uint64_t Generation() const { return m_generation; }

    // The first j > i with (v[j] ^ v[j-1]) & mask != 0: where the masked value next changes.
    // Count() when it does not change after i.
    int32_t NextChange(const SignalValues& values, int32_t i, uint32_t mask) const;
    // The last j <= i with (v[j] ^ v[j-1]) & mask != 0: the first sample of the run of equal
    // masked values that holds sample i. 0 when the value does not change up to i.
    int32_t LastChange(const SignalValues& values, int32_t i, uint32_t mask) const;
    // Whether some j in a..b (both included) has (v[j] ^ v[j-1]) & mask != 0. Asks the nodes
    // inside the range before it reads any value, so a range that holds a change within its
    // whole blocks is answered from the summary alone.
    bool ChangesWithin(const SignalValues& values, int32_t a, int32_t b, uint32_t mask) const;

    // How many j in a..b (both included) have (v[j] ^ v[j-1]) & mask != 0. The nodes say
    // where the values change but not how often, so the first count under a mask after a
    // Build tallies the blocks that change under it (a vectorised pass over those blocks
    // alone: quiet stretches cost nothing) and keeps the tallies of the last few masks asked;
    // from then on a count takes constant time.
    int64_t CountChanges(const SignalValues& values, int32_t a, int32_t b, uint32_t mask) const;

    // The first j > i that starts a run of equal values under mask (j == 0, or
    // (v[j] ^ v[j-1]) & mask != 0) with (v[j] & care) == (want & care); Count() when none.
    // Nodes that hold no such start (no change under mask, or a lowest-to-highest range that
    // no matching value lies in) are stepped over whole, level by level; the blocks left are
    // scanned with vector instructions.
    int32_t NextRunStart(const SignalValues& values, int32_t i, uint32_t mask, uint32_t care,
                         uint32_t want) const;
    // The last such j < i; -1 when none.
    int32_t PreviousRunStart(const SignalValues& values, int32_t i, uint32_t mask, uint32_t care,
                             uint32_t want) const;

    // ChangesWithin for many ranges of at least one length, such as the columns of a trace:
    // the whole nodes of one level that surely lie inside each are found without a search, and
    // answer at once where the values change often.
    class RangeProbe {
    public:
        bool ChangesWithin(const SignalValues& values, int32_t a, int32_t b, uint32_t mask) const {
            if (m_nodes == nullptr || a < 0 || b >= m_index->m_count || b - a < m_length - 1) {
                return m_index->ChangesWithin(values, a, b, mask);
            }
            // The whole nodes of the level, then what lies outside them on either side.
            const auto lo = static_cast<int32_t>((a + m_span - 1) >> m_shift);
            const auto hi = static_cast<int32_t>(((int64_t{b} + 1) >> m_shift) - 1);
            for (int32_t k = lo; k <= hi; ++k) {
                if ((m_nodes[k] & mask) != 0) {
                    return true;
                }
            }
            return m_index->ChangesWithin(values, a, static_cast<int32_t>(lo * m_span - 1), mask) ||
                   m_index->ChangesWithin(values, static_cast<int32_t>((hi + 1) * m_span), b, mask);
        }

    private:
        friend class CChangeIndex;
        const CChangeIndex* m_index = nullptr;
        const uint32_t* m_nodes = nullptr; // of the level looked at first; none for short ranges
        int32_t m_shift = 0;               // a node there spans 1 << m_shift samples
        int64_t m_span = 0;
        int64_t m_length = 0;
    };
    RangeProbe Probe(int64_t length) const;

    // Covers the samples [first, end) with pieces and hands each piece's lowest and highest
    // value to take(lo, hi). split(lo, hi) may refuse a piece's range (a caller whose mapping
    // of values is monotonic only between break points refuses a range across one); the piece
    // is then handed on in smaller pieces, down to single values, which are never split.
    template <class Split, class Take>
    void CoverRange(const SignalValues& values, int32_t first, int32_t end, Split&& split,
                    Take&& take) const;

private:
    struct Node {
        uint32_t changes;
        uint32_t lo;
        uint32_t hi;
    };
    struct Level {
        std::vector<uint32_t> changes; // OR of v[j] ^ v[j-1] over the node (v[0] has none)
        std::vector<uint32_t> lo;
        std::vector<uint32_t> hi;
        int32_t size = 0;
    };

    // Starts a summary of count values (none below 0): storage, generation and the size of
    // each level. Whether there is a lowest level to write.
    bool Begin(int32_t count, bool bits);
    // Every level above the lowest kept from the one below it.
    void CombineLevels();
    // Node index of level, read from the values where they are their own lowest levels.
    Node NodeAt(const SignalValues& values, size_t level, int32_t index) const {
        if (level < m_fromBits) {
            return BitsNode(values, level, index);
        }
        const Level& l = m_levels[level];
        const auto i = static_cast<size_t>(index);
        return Node{l.changes[i], l.lo[i], l.hi[i]};
    }
    // Only whether node index of level changes, the searches' question: for values kept a bit
    // a sample, a bit of the blocks' map (or a byte of it for a node of 8 blocks).
    uint32_t ChangesAt(const SignalValues& values, size_t level, int32_t index) const {
        (void)values;
        if (level >= m_fromBits) {
            return m_levels[level].changes[static_cast<size_t>(index)];
        }
        const int32_t first = level == 0 ? index : index * kFan;
        const uint64_t word = m_blockBits[static_cast<size_t>(first >> 6)] >> (first & 63);
        return (level == 0 ? word & 1u : word & 0xFFu) != 0 ? 1u : 0u;
    }
    // NextChange and LastChange where the values are kept a bit a sample.
    // The first (last) node of level base from index on (back), whose changes hold a bit of
    // mask, found up the levels over the rest of each group and down again; -1 when none does.
    int32_t NextMarked(size_t base, int32_t index, uint32_t mask) const;
    int32_t LastMarked(size_t base, int32_t index, uint32_t mask) const;
    int32_t NextBitChange(const SignalValues& values, int32_t j, uint32_t mask) const;
    int32_t LastBitChange(const SignalValues& values, int32_t j, uint32_t mask) const;
    Node BitsNode(const SignalValues& values, size_t level, int32_t index) const;
    // Whether a node of level-0 indices lo..hi (within one level's size) holds a change.
    bool NodesChange(const SignalValues& values, int32_t lo, int32_t hi, uint32_t mask) const;
    // Whether some j in a..b, all within one block, changes: the block's node first.
    bool SamplesChange(const SignalValues& values, int32_t a, int32_t b, uint32_t mask) const;

    template <class Split, class Take>
    void TakeSamples(const SignalValues& values, int32_t a, int32_t b, Split& split,
                     Take& take) const;
    template <class Split, class Take>
    void TakeNode(const SignalValues& values, size_t level, int32_t index, Split& split,
                  Take& take) const;

    // Whether node index of level may hold a run start that matches: the search's pruning.
    bool NodeMayMatch(const SignalValues& values, size_t level, int32_t index, uint32_t mask,
                      uint32_t care, uint32_t want) const;
    // The blocks first..end - 1 (at most 64, within one node of level 2) that lie in nodes of
    // level 1 that may hold a matching run start, as bits from first. Level 1, not 0: a block
    // read on its own waits for memory as long as eight read in a row take.
    uint64_t CandidateBlocks(const SignalValues& values, int32_t first, int32_t end, uint32_t mask,
                             uint32_t care, uint32_t want) const;
    // The first (last) matching run start in blocks k..end - 1; -1 when none.
    int32_t FirstInBlocks(const SignalValues& values, int32_t k, int32_t end, uint32_t mask,
                          uint32_t care, uint32_t want) const;
    int32_t LastInBlocks(const SignalValues& values, int32_t k, int32_t end, uint32_t mask,
                         uint32_t care, uint32_t want) const;

    // Changes under one mask counted per block, for CountChanges: before[k] is the number in
    // the blocks below k. Valid while generation is the summary's.
    struct Tally {
        uint32_t mask = 0;
        uint64_t generation = 0;
        uint64_t used = 0; // when it last answered, to replace the longest unused
        std::vector<uint32_t> before;
    };
    const Tally& TallyFor(const SignalValues& values, uint32_t mask) const;

    std::vector<Level> m_levels;
    size_t m_levelCount = 0; // levels in use; m_levels only grows
    size_t m_fromBits = 0;   // the lowest levels, read from values kept a bit a sample
    // With those: bit k % 64 of word k / 64 says whether block k changes (the change into it
    // included), one bit where a node of its own takes twelve bytes.
    std::vector<uint64_t> m_blockBits;
    int32_t m_count = 0;
    uint64_t m_generation = 0;
    static constexpr size_t kTallies = 4;
    mutable Tally m_tallies[kTallies];
    mutable uint64_t m_tallyClock = 0;
};

template <class Split, class Take>
void CChangeIndex::TakeSamples(const SignalValues& values, int32_t a, int32_t b, Split& split,
                               Take& take) const {
    if (a >= b) {
        return;
    }
    uint32_t scratch[kBlock];
    const uint32_t* v = values.Block(a, b - a, scratch);
    const auto [lo, hi] = std::minmax_element(v, v + (b - a));
    if (b - a == 1 || !split(*lo, *hi)) {
        take(*lo, *hi);
        return;
    }
    for (int32_t j = 0; j < b - a; ++j) {
        take(v[j], v[j]);
    }
}

template <class Split, class Take>
void CChangeIndex::TakeNode(const SignalValues& values, size_t level, int32_t index, Split& split,
                            Take& take) const {
    const Node node = NodeAt(values, level, index);
    if (!split(node.lo, node.hi)) {
        take(node.lo, node.hi);
        return;
    }
    if (level == 0) {
        const int32_t a = index * kBlock;
        TakeSamples(values, a, std::min(a + kBlock, m_count), split, take);
        return;
    }
    const int32_t children = m_levels[level - 1].size;
    for (int32_t c = index * kFan; c < std::min(index * kFan + kFan, children); ++c) {
        TakeNode(values, level - 1, c, split, take);
    }
}

template <class Split, class Take>
void CChangeIndex::CoverRange(const SignalValues& values, int32_t first, int32_t end, Split&& split,
                              Take&& take) const {
    first = std::max(first, 0);
    end = std::min(end, m_count);
    int32_t i = first;
    while (i < end) {
        if (i % kBlock != 0 || end - i < kBlock) {
            const int32_t pieceEnd = std::min(end, (i / kBlock + 1) * kBlock);
            TakeSamples(values, i, pieceEnd, split, take);
            i = pieceEnd;
            continue;
        }
        // The highest whole node that starts at i and ends by end.
        size_t level = 0;
        int64_t span = kBlock;
        while (level + 1 < m_levelCount && i % (span * kFan) == 0 && i + span * kFan <= end) {
            span *= kFan;
            ++level;
        }
        TakeNode(values, level, static_cast<int32_t>(i / span), split, take);
        i = static_cast<int32_t>(i + span);
    }
}
