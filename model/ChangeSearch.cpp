// SPDX-License-Identifier: GPL-3.0-or-later
// Searches and counts over a change summary: the run starts that match a value, and how many
// changes lie in a range. Built at -O3 (see model/CMakeLists.txt): the blocks the nodes cannot
// rule out are scanned in whole vectors, a stretch of neighbouring blocks in one call.
#include "model/ChangeIndex.h"

#include "platform/HotLoop.h"

#include <bit>
#include <limits>

namespace {

constexpr int32_t B = CChangeIndex::kBlock;
constexpr int32_t kFanShift = 3;
static_assert(CChangeIndex::kFan == 1 << kFanShift);
// A search and a tally look at the blocks of one node of level 2 together.
constexpr size_t kChunkLevel = 2;
constexpr int32_t kChunk = 1 << (kChunkLevel * kFanShift);
static_assert(kChunk == 64);

// Whether sample j (>= 1) starts a run under mask with a value that matches.
inline bool StartsMatch(const SignalValues& v, int32_t j, uint32_t mask, uint32_t care,
                        uint32_t want) {
    return ((v.Value(j) ^ v.Value(j - 1)) & mask) != 0 && (v.Value(j) & care) == want;
}

// The first of `blocks` whole blocks from p that holds a matching value; `blocks` when none.
// Only the values are compared, as memchr would: a block that holds one is then looked at
// sample by sample for a run that starts with it, which the nodes make rare.
KORVANE_AVX2_CLONE int32_t FirstBlockWithValueAt(const uint32_t* __restrict p, int32_t blocks,
                                                 uint32_t care, uint32_t want) {
    // Four blocks to a comparison, then the block among them.
    int32_t b = 0;
    for (; b + 4 <= blocks; b += 4) {
        const uint32_t* q = p + int64_t{b} * B;
        uint32_t any = 0;
        for (int32_t k = 0; k < 4 * B; ++k) {
            any |= (q[k] & care) == want ? 1u : 0u;
        }
        if (any != 0) {
            break;
        }
    }
    for (; b < blocks; ++b) {
        const uint32_t* q = p + int64_t{b} * B;
        uint32_t any = 0;
        for (int32_t k = 0; k < B; ++k) {
            any |= (q[k] & care) == want ? 1u : 0u;
        }
        if (any != 0) {
            return b;
        }
    }
    return blocks;
}

// The last such block; -1 when none.
KORVANE_AVX2_CLONE int32_t LastBlockWithValueAt(const uint32_t* __restrict p, int32_t blocks,
                                                uint32_t care, uint32_t want) {
    for (int32_t b = blocks - 1; b >= 0; --b) {
        const uint32_t* q = p + int64_t{b} * B;
        uint32_t any = 0;
        for (int32_t k = 0; k < B; ++k) {
            any |= (q[k] & care) == want ? 1u : 0u;
        }
        if (any != 0) {
            return b;
        }
    }
    return -1;
}

// The changes under mask in each of `blocks` whole blocks from p (p[-1] readable).
KORVANE_AVX2_CLONE void CountBlockChangesAt(const uint32_t* __restrict p, int32_t blocks,
                                            uint32_t mask, uint32_t* __restrict counts) {
    for (int32_t b = 0; b < blocks; ++b) {
        const uint32_t* q = p + int64_t{b} * B;
        uint32_t n = 0;
        for (int32_t k = 0; k < B; ++k) {
            n += ((q[k] ^ q[k - 1]) & mask) != 0 ? 1u : 0u;
        }
        counts[b] = n;
    }
}

// The values are read in pieces of whole blocks, each piece in one vectorised pass.
constexpr int32_t kPiece = SignalValues::kBlockValues / B;

// The first of the whole blocks k..stop - 1 that holds a matching value; stop when none.
int32_t FirstBlockWithValue(const SignalValues& v, int32_t k, int32_t stop, uint32_t care,
                            uint32_t want) {
    uint32_t scratch[SignalValues::kBlockValues];
    for (int32_t b = k; b < stop; b += kPiece) {
        const int32_t blocks = std::min(kPiece, stop - b);
        const int32_t found =
            FirstBlockWithValueAt(v.Block(b * B, blocks * B, scratch), blocks, care, want);
        if (found < blocks) {
            return b + found;
        }
    }
    return stop;
}

// The last such block of k..stop - 1; k - 1 when none.
int32_t LastBlockWithValue(const SignalValues& v, int32_t k, int32_t stop, uint32_t care,
                           uint32_t want) {
    uint32_t scratch[SignalValues::kBlockValues];
    for (int32_t e = stop; e > k; e -= kPiece) {
        const int32_t blocks = std::min(kPiece, e - k);
        const int32_t b = e - blocks;
        const int32_t found =
            LastBlockWithValueAt(v.Block(b * B, blocks * B, scratch), blocks, care, want);
        if (found >= 0) {
            return b + found;
        }
    }
    return k - 1;
}

// The changes under mask in each of the whole blocks k..stop - 1 (k >= 1) into counts[k...].
void CountBlockChanges(const SignalValues& v, int32_t k, int32_t stop, uint32_t mask,
                       uint32_t* counts) {
    uint32_t scratch[SignalValues::kBlockValues];
    for (int32_t b = k; b < stop; b += kPiece - 1) {
        const int32_t blocks = std::min(kPiece - 1, stop - b);
        const uint32_t* p = v.Block(b * B - 1, blocks * B + 1, scratch);
        CountBlockChangesAt(p + 1, blocks, mask, counts + b);
    }
}

// The changes under mask at samples a to end - 1 (a >= 1).
uint32_t ChangesBetween(const SignalValues& v, int32_t a, int32_t end, uint32_t mask) {
    return a < end ? static_cast<uint32_t>(v.CountChanges(a, end, mask)) : 0u;
}

// Candidate blocks closer together than this are read as one stretch with the blocks between
// them: the processor fetches ahead along a stretch by itself, while a block fetched on its own
// waits for memory about as long as reading a dozen blocks in a row takes.
constexpr int32_t kGap = 32;
// A stretch is read once it is this long, so that a match near its start is found without
// looking at the nodes of the whole capture first.
constexpr int32_t kLongestStretch = 16 * kChunk;

// Stretches of candidate blocks, gathered in the order a search walks and read as they close.
// read(first, end) scans blocks first..end - 1 and gives the sample it found or -1.
template <class Read> class Stretches {
public:
    Stretches(bool forward, Read read) : m_forward(forward), m_read(read) {}
    // Adds blocks first..end - 1; the sample found in a stretch it closed, or -1.
    int32_t Add(int32_t first, int32_t end) {
        if (m_end > m_first) {
            const int32_t gap = m_forward ? first - m_end : m_first - end;
            const int32_t length = m_end - m_first;
            if (gap <= kGap && length < kLongestStretch) {
                (m_forward ? m_end : m_first) = m_forward ? end : first;
                return -1;
            }
            const int32_t found = Close();
            if (found >= 0) {
                return found;
            }
        }
        m_first = first;
        m_end = end;
        return -1;
    }
    // Reads what is gathered.
    int32_t Close() {
        if (m_end <= m_first) {
            return -1;
        }
        const int32_t found = m_read(m_first, m_end);
        m_first = m_end = 0;
        return found;
    }

private:
    bool m_forward;
    Read m_read;
    int32_t m_first = 0;
    int32_t m_end = 0;
};

} // namespace

bool CChangeIndex::NodeMayMatch(const SignalValues& v, size_t level, int32_t index, uint32_t mask,
                                uint32_t care, uint32_t want) const {
    const Node node = NodeAt(v, level, index);
    // Sample 0 starts the first run without a change before it.
    const bool starts = index == 0 || (node.changes & mask) != 0;
    // A matching value lies between want (every free bit clear) and want | ~care (every free
    // bit set).
    return starts && node.hi >= want && node.lo <= (want | ~care);
}

uint64_t CChangeIndex::CandidateBlocks(const SignalValues& v, int32_t first, int32_t end,
                                       uint32_t mask, uint32_t care, uint32_t want) const {
    uint64_t bits = 0;
    if (m_levelCount > 1) {
        for (int32_t k = first >> kFanShift; k <= (end - 1) >> kFanShift; ++k) {
            if (NodeMayMatch(v, 1, k, mask, care, want)) {
                bits |= uint64_t{0xFF} << ((k << kFanShift) & (kChunk - 1));
            }
        }
    } else {
        bits = ~uint64_t{0};
    }
    const int32_t base = first & ~(kChunk - 1);
    const int lo = first - base;
    const int hi = end - base;
    bits &= (hi >= 64 ? ~uint64_t{0} : (uint64_t{1} << hi) - 1) & (~uint64_t{0} << lo);
    return bits >> lo;
}

int32_t CChangeIndex::FirstInBlocks(const SignalValues& v, int32_t k, int32_t end, uint32_t mask,
                                    uint32_t care, uint32_t want) const {
    // Blocks that lie wholly in the values and have one before them go through the vector
    // comparison; block 0 and a short last block are read sample by sample.
    const int32_t whole = m_count / B;
    while (k < end) {
        int32_t b = k;
        if (k > 0 && k < whole) {
            const int32_t stop = std::min(end, whole);
            b = FirstBlockWithValue(v, k, stop, care, want);
            if (b == stop) {
                k = stop;
                continue;
            }
        }
        const int32_t a = b * B;
        if (a == 0 && (v.Value(0) & care) == want) {
            return 0;
        }
        for (int32_t j = std::max(a, 1); j < std::min(m_count, a + B); ++j) {
            if (StartsMatch(v, j, mask, care, want)) {
                return j;
            }
        }
        k = b + 1;
    }
    return -1;
}

int32_t CChangeIndex::LastInBlocks(const SignalValues& v, int32_t k, int32_t end, uint32_t mask,
                                   uint32_t care, uint32_t want) const {
    const int32_t whole = m_count / B;
    while (end > k) {
        int32_t b = end - 1;
        if (b > 0 && b < whole) {
            const int32_t start = std::max(k, 1);
            b = LastBlockWithValue(v, start, end, care, want);
            if (b < start) {
                end = start;
                continue;
            }
        }
        const int32_t a = b * B;
        for (int32_t j = std::min(m_count, a + B) - 1; j >= std::max(a, 1); --j) {
            if (StartsMatch(v, j, mask, care, want)) {
                return j;
            }
        }
        if (a == 0 && (v.Value(0) & care) == want) {
            return 0;
        }
        end = b;
    }
    return -1;
}

int32_t CChangeIndex::NextRunStart(const SignalValues& v, int32_t i, uint32_t mask, uint32_t care,
                                   uint32_t want) const {
    const int32_t n = m_count;
    if (n == 0 || i >= n - 1) {
        return n;
    }
    want &= care;
    const int32_t j = std::max(i, -1) + 1;
    // What is left of j's block, sample by sample.
    const int32_t b0 = j / B;
    if (NodeMayMatch(v, 0, b0, mask, care, want)) {
        if (j == 0 && (v.Value(0) & care) == want) {
            return 0;
        }
        for (int32_t k = std::max(j, 1); k < std::min(n, (b0 + 1) * B); ++k) {
            if (StartsMatch(v, k, mask, care, want)) {
                return k;
            }
        }
    }
    // The blocks after it, a chunk of one node of level 2 at a time: whole nodes of level 2 and
    // above that cannot hold a match are stepped over from the highest that starts at b; in a
    // chunk that may, the blocks whose nodes may are gathered into stretches and read.
    Stretches stretches(true, [&](int32_t first, int32_t end) {
        return FirstInBlocks(v, first, end, mask, care, want);
    });
    const int32_t blocks = m_levels[0].size;
    int32_t b = b0 + 1;
    while (b < blocks) {
        if ((b & (kChunk - 1)) == 0) {
            size_t level = 0;
            while (level + 1 < m_levelCount && (b & ((1 << ((level + 1) * kFanShift)) - 1)) == 0) {
                ++level;
            }
            bool skipped = false;
            for (; level >= kChunkLevel && !skipped; --level) {
                const int32_t shift = static_cast<int32_t>(level) * kFanShift;
                if (!NodeMayMatch(v, level, b >> shift, mask, care, want)) {
                    b += 1 << shift;
                    skipped = true;
                }
            }
            if (skipped) {
                continue;
            }
        }
        const int32_t end = std::min(blocks, (b | (kChunk - 1)) + 1);
        uint64_t c = CandidateBlocks(v, b, end, mask, care, want);
        while (c != 0) {
            const int first = std::countr_zero(c);
            const int length = std::countr_one(c >> first);
            const int32_t k = stretches.Add(b + first, b + first + length);
            if (k >= 0) {
                return k;
            }
            c = first + length >= 64 ? 0 : c & (~uint64_t{0} << (first + length));
        }
        b = end;
    }
    const int32_t k = stretches.Close();
    return k >= 0 ? k : n;
}

int32_t CChangeIndex::PreviousRunStart(const SignalValues& v, int32_t i, uint32_t mask,
                                       uint32_t care, uint32_t want) const {
    if (i <= 0 || m_count == 0) {
        return -1;
    }
    want &= care;
    const int32_t j = std::min(i - 1, m_count - 1);
    const int32_t b0 = j / B;
    // The start of j's block up to j, from j down.
    if (NodeMayMatch(v, 0, b0, mask, care, want)) {
        for (int32_t k = j; k >= std::max(b0 * B, 1); --k) {
            if (StartsMatch(v, k, mask, care, want)) {
                return k;
            }
        }
        if (b0 == 0 && (v.Value(0) & care) == want) {
            return 0;
        }
    }
    // The blocks before it, a chunk at a time from the top, as NextRunStart goes up.
    Stretches stretches(false, [&](int32_t first, int32_t end) {
        return LastInBlocks(v, first, end, mask, care, want);
    });
    const int32_t blocks = m_levels[0].size;
    int32_t b = b0 - 1; // the last block not yet looked at
    while (b >= 0) {
        if ((b & (kChunk - 1)) == kChunk - 1 || b == blocks - 1) {
            size_t level = 0;
            while (level + 1 < m_levelCount) {
                const int32_t shift = static_cast<int32_t>(level + 1) * kFanShift;
                const int64_t end =
                    std::min<int64_t>((int64_t{b >> shift} + 1) << shift, blocks) - 1;
                if (end != b) {
                    break;
                }
                ++level;
            }
            bool skipped = false;
            for (; level >= kChunkLevel && !skipped; --level) {
                const int32_t shift = static_cast<int32_t>(level) * kFanShift;
                const int32_t index = b >> shift;
                if (!NodeMayMatch(v, level, index, mask, care, want)) {
                    b = (index << shift) - 1;
                    skipped = true;
                }
            }
            if (skipped) {
                continue;
            }
        }
        const int32_t first = b & ~(kChunk - 1);
        uint64_t c = CandidateBlocks(v, first, b + 1, mask, care, want);
        while (c != 0) {
            const int top = 63 - std::countl_zero(c);
            const int length = std::countl_one(c << (63 - top));
            const int32_t k = stretches.Add(first + top - length + 1, first + top + 1);
            if (k >= 0) {
                return k;
            }
            c = top - length < 0 ? 0 : c & (~uint64_t{0} >> (64 - (top - length + 1)));
        }
        b = first - 1;
    }
    return stretches.Close();
}

const CChangeIndex::Tally& CChangeIndex::TallyFor(const SignalValues& v, uint32_t mask) const {
    ++m_tallyClock;
    Tally* oldest = &m_tallies[0];
    for (Tally& t : m_tallies) {
        if (t.generation == m_generation && t.mask == mask) {
            t.used = m_tallyClock;
            return t;
        }
        if (t.used < oldest->used) {
            oldest = &t;
        }
    }
    Tally& t = *oldest;
    const Level& base = m_levels[0];
    const int32_t blocks = base.size;
    const int32_t whole = m_count / B;
    // Marked invalid until it is whole: a failed allocation leaves nothing half made.
    t.generation = 0;
    t.before.assign(static_cast<size_t>(blocks) + 1, 0);
    // Each block's count at before[k + 1] first, then summed up in place. Chunks without a
    // change keep 0 without a read of their values.
    uint32_t* counts = t.before.data() + 1;
    for (int32_t first = 0; first < blocks; first += kChunk) {
        const int32_t end = std::min(blocks, first + kChunk);
        uint64_t bits = 0;
        for (int32_t k = first; k < end; ++k) {
            bits |= static_cast<uint64_t>((ChangesAt(v, 0, k) & mask) != 0) << (k - first);
        }
        if (bits == 0) {
            continue;
        }
        // From the chunk's first changing block to its last in one stretch: the quiet blocks
        // between count 0 and cost less to read through than the jumps over them.
        int32_t k = first + std::countr_zero(bits);
        const int32_t stop = first + 64 - std::countl_zero(bits);
        if (k == 0) {
            counts[0] = ChangesBetween(v, 1, std::min(m_count, B), mask);
            ++k;
        }
        const int32_t wholeStop = std::min(stop, whole);
        if (k < wholeStop) {
            CountBlockChanges(v, k, wholeStop, mask, counts);
            k = wholeStop;
        }
        if (k < stop) {
            counts[k] = ChangesBetween(v, k * B, m_count, mask);
        }
    }
    for (size_t k = 1; k < t.before.size(); ++k) {
        t.before[k] += t.before[k - 1];
    }
    t.mask = mask;
    t.generation = m_generation;
    t.used = m_tallyClock;
    return t;
}

int64_t CChangeIndex::CountChanges(const SignalValues& v, int32_t a, int32_t b,
                                   uint32_t mask) const {
    a = std::max(a, 1);
    b = std::min(b, m_count - 1);
    if (a > b || mask == 0) {
        return 0;
    }
    const int32_t ba = a / B;
    const int32_t bb = b / B;
    if (ba == bb) {
        return (ChangesAt(v, 0, ba) & mask) == 0 ? 0 : ChangesBetween(v, a, b + 1, mask);
    }
    const Tally& t = TallyFor(v, mask);
    // Whole blocks from the tally; the samples of the two blocks at the ends that lie outside
    // the range taken off again.
    const auto k0 = static_cast<size_t>(ba);
    const auto k1 = static_cast<size_t>(bb);
    int64_t n = int64_t{t.before[k1 + 1]} - t.before[k0];
    if ((ChangesAt(v, 0, ba) & mask) != 0) {
        n -= ChangesBetween(v, std::max(ba * B, 1), a, mask);
    }
    if ((ChangesAt(v, 0, bb) & mask) != 0) {
        n -= ChangesBetween(v, b + 1, std::min(m_count, (bb + 1) * B), mask);
    }
    return n;
}
