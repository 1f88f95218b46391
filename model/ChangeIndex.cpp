// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ChangeIndex.h"

#include "platform/HotLoop.h"

#include <atomic>
#include <bit>

// Built at -O3 (see model/CMakeLists.txt): the summary of the lowest level is one pass over the
// values, and must keep up with copying them.

namespace {

constexpr int32_t B = CChangeIndex::kBlock;
constexpr int32_t F = CChangeIndex::kFan;
constexpr int32_t kBlockShift = 6;
constexpr int32_t kFanShift = 3;
static_assert(B == 1 << kBlockShift && F == 1 << kFanShift);

// Summarises `blocks` whole blocks that start at v; v[-1] must be readable.
KORVANE_AVX2_CLONE void SummariseBlocks(const uint32_t* __restrict v, int32_t blocks,
                                        uint32_t* __restrict changes, uint32_t* __restrict lo,
                                        uint32_t* __restrict hi) {
    for (int32_t b = 0; b < blocks; ++b) {
        const uint32_t* p = v + static_cast<int64_t>(b) * B;
        uint32_t c = 0;
        uint32_t l = 0xFFFFFFFFu;
        uint32_t h = 0;
        for (int32_t k = 0; k < B; ++k) {
            c |= p[k] ^ p[k - 1];
            l = std::min(l, p[k]);
            h = std::max(h, p[k]);
        }
        changes[b] = c;
        lo[b] = l;
        hi[b] = h;
    }
}

// The values from a to b (a < b), the first compared with prev.
void SummariseTail(const uint32_t* v, int32_t a, int32_t b, uint32_t prev, uint32_t& changes,
                   uint32_t& lo, uint32_t& hi) {
    changes = 0;
    lo = 0xFFFFFFFFu;
    hi = 0;
    for (int32_t j = a; j < b; ++j) {
        changes |= v[j] ^ prev;
        prev = v[j];
        lo = std::min(lo, v[j]);
        hi = std::max(hi, v[j]);
    }
}

// The nodes of a level from the `below` nodes of the level under it. Whole groups take a loop
// of fixed length, which the compiler unrolls or vectorises.
KORVANE_AVX2_CLONE void CombineNodes(const uint32_t* __restrict changes,
                                     const uint32_t* __restrict lo, const uint32_t* __restrict hi,
                                     int32_t below, uint32_t* __restrict upChanges,
                                     uint32_t* __restrict upLo, uint32_t* __restrict upHi) {
    const int32_t whole = below / F;
    for (int32_t i = 0; i < whole; ++i) {
        const int64_t at = int64_t{F} * i;
        uint32_t c = 0;
        uint32_t l = 0xFFFFFFFFu;
        uint32_t h = 0;
        for (int32_t k = 0; k < F; ++k) {
            c |= changes[at + k];
            l = std::min(l, lo[at + k]);
            h = std::max(h, hi[at + k]);
        }
        upChanges[i] = c;
        upLo[i] = l;
        upHi[i] = h;
    }
    if (whole * F < below) {
        uint32_t c = 0;
        uint32_t l = 0xFFFFFFFFu;
        uint32_t h = 0;
        for (int32_t k = whole * F; k < below; ++k) {
            c |= changes[k];
            l = std::min(l, lo[k]);
            h = std::max(h, hi[k]);
        }
        upChanges[whole] = c;
        upLo[whole] = l;
        upHi[whole] = h;
    }
}

std::atomic<uint64_t> g_generation{0};

// The lowest levels that values kept a bit a sample stand in for: a block of 64 is one word
// of bits, a node of 512 eight.
constexpr size_t kBitLevels = 2;

// The node of the words of bits a..b - 1 (a < b) of count samples, the change into word a
// from the bit before it included when before. Bits past the count are not the values'.
KORVANE_AVX2_CLONE void BitsNodeOf(const uint64_t* words, int32_t count, int32_t a, int32_t b,
                                   bool before, uint32_t& changes, uint32_t& lo, uint32_t& hi) {
    uint64_t c = 0;
    uint64_t all = ~uint64_t{0};
    uint64_t any = 0;
    uint64_t prev = a > 0 && before ? words[a - 1] >> 63 : words[a] & 1u;
    const int32_t whole = std::min(b, count / 64);
    for (int32_t k = a; k < whole; ++k) {
        const uint64_t w = words[k];
        c |= w ^ ((w << 1) | prev);
        all &= w;
        any |= w;
        prev = w >> 63;
    }
    if (whole < b) {
        // The last word, short: only its bits below the count.
        const uint64_t valid = (uint64_t{1} << (count & 63)) - 1;
        const uint64_t w = words[whole] & valid;
        c |= (w ^ ((w << 1) | prev)) & valid;
        all &= w | ~valid;
        any |= w;
    }
    changes = c != 0 ? 1u : 0u;
    lo = all == ~uint64_t{0} ? 1u : 0u;
    hi = any != 0 ? 1u : 0u;
}

// Whole words of bits a..b - 1 (a <= b) without the change into word a: which words hold a
// change, as bits of map from bit 0, and the node they make. No words make no node.
KORVANE_AVX2_CLONE void WordsNode(const uint64_t* __restrict words, int32_t a, int32_t b,
                                  uint64_t& map, uint32_t& changes, uint32_t& lo, uint32_t& hi) {
    if (a >= b) {
        return;
    }
    // Each word against the one before it read again, not carried from the last step: the
    // steps are independent and go in vectors.
    const uint64_t w0 = words[a];
    uint64_t c = w0 ^ ((w0 << 1) | (w0 & 1u));
    uint64_t m = c != 0 ? 1u : 0u;
    uint64_t all = w0;
    uint64_t any = w0;
    for (int32_t k = a + 1; k < b; ++k) {
        const uint64_t w = words[k];
        const uint64_t d = w ^ ((w << 1) | (words[k - 1] >> 63));
        m |= uint64_t{d != 0} << (k - a);
        c |= d;
        all &= w;
        any |= w;
    }
    map = m;
    changes = c != 0 ? 1u : 0u;
    lo = all == ~uint64_t{0} ? 1u : 0u;
    hi = any != 0 ? 1u : 0u;
}

} // namespace

void CChangeIndex::Reserve(int32_t count, bool bits) {
    if (count <= 0) {
        return;
    }
    int32_t size = (count + B - 1) / B;
    for (size_t level = 0;; ++level) {
        if (m_levels.size() <= level) {
            m_levels.emplace_back();
        }
        Level& l = m_levels[level];
        const auto n = static_cast<size_t>(size);
        // Each vector on its own: an allocation that fails leaves the others as they were.
        for (std::vector<uint32_t>* v : {&l.changes, &l.lo, &l.hi}) {
            if (v->size() < n && (!bits || level >= kBitLevels)) {
                v->resize(n);
            }
        }
        if (size <= F) {
            break;
        }
        size = (size + F - 1) / F;
    }
    const auto words = static_cast<size_t>((count + B * 64 - 1) / (B * 64));
    if (bits && m_blockBits.size() < words) {
        m_blockBits.resize(words);
    }
}

size_t CChangeIndex::NodeBytes() const {
    size_t bytes = 0;
    for (const Level& l : m_levels) {
        bytes += sizeof(uint32_t) * (l.changes.capacity() + l.lo.capacity() + l.hi.capacity());
    }
    return bytes + sizeof(uint64_t) * m_blockBits.capacity();
}

CChangeIndex::Node CChangeIndex::BitsNode(const SignalValues& values, size_t level,
                                          int32_t index) const {
    const int32_t span = level == 0 ? 1 : F;
    const int32_t words = (m_count + 63) / 64;
    Node node{};
    BitsNodeOf(values.BitWords(), m_count, index * span, std::min(words, index * span + span), true,
               node.changes, node.lo, node.hi);
    return node;
}

uint32_t* CChangeIndex::StartWriting(int32_t count, bool bits, uint32_t*& lo, uint32_t*& hi) {
    lo = nullptr;
    hi = nullptr;
    if (!Begin(count, bits) || bits) {
        return nullptr;
    }
    Level& base = m_levels[0];
    lo = base.lo.data();
    hi = base.hi.data();
    return base.changes.data();
}

void CChangeIndex::WriteBits(const SignalValues& values, int32_t first, int32_t end) {
    const uint64_t* bits = values.BitWords();
    const int32_t words = (m_count + 63) / 64;
    const int32_t whole = m_count / 64;
    Level* kept = m_levelCount > kBitLevels ? &m_levels[kBitLevels] : nullptr;
    const int32_t last = (std::min(end, m_count) + kStretchBits - 1) / kStretchBits;
    // A node of the lowest kept level is 64 words of bits and one word of the blocks' map:
    // both from one pass over the words. Each is one writer's; the change into its first
    // word is the bit before's, maybe another writer's (FinishWriting).
    for (int32_t k = first / kStretchBits; k < last; ++k) {
        const int32_t a = 64 * k;
        const int32_t b = std::min(words, a + 64);
        uint64_t map = 0;
        uint32_t changes = 0;
        uint32_t lo = 0;
        uint32_t hi = 0;
        WordsNode(bits, a, std::min(b, whole), map, changes, lo, hi);
        if (whole < b) {
            // The last word, short: only its bits below the count.
            uint32_t c = 0;
            uint32_t l = 0;
            uint32_t h = 0;
            BitsNodeOf(bits, m_count, whole, b, whole > a, c, l, h);
            map |= uint64_t{c} << (whole - a);
            changes |= c;
            lo = whole > a ? lo & l : l;
            hi |= h;
        }
        m_blockBits[static_cast<size_t>(k)] = map;
        if (kept != nullptr) {
            const auto i = static_cast<size_t>(k);
            kept->changes[i] = changes;
            kept->lo[i] = lo;
            kept->hi[i] = hi;
        }
    }
}

void CChangeIndex::FinishWriting(const SignalValues& values) {
    if (m_fromBits > 0 && m_levelCount > kBitLevels) {
        // Each node, and its word of the blocks' map, was written without the change into it,
        // whose bit before may have been another writer's.
        Level& l = m_levels[kBitLevels];
        const uint64_t* words = values.BitWords();
        constexpr int32_t kWordsPerNode = kStretchBits / 64;
        for (int32_t k = 1; k < l.size; ++k) {
            const uint64_t before = words[k * kWordsPerNode - 1] >> 63;
            const uint64_t first = words[k * kWordsPerNode] & 1u;
            l.changes[static_cast<size_t>(k)] |= static_cast<uint32_t>(before ^ first);
            m_blockBits[static_cast<size_t>(k)] |= before ^ first;
        }
    }
    CombineLevels();
}

bool CChangeIndex::Begin(int32_t count, bool bits) {
    const int32_t n = std::max(count, 0);
    Reserve(n, bits);
    m_generation = g_generation.fetch_add(1, std::memory_order_relaxed) + 1;
    m_count = n;
    m_levelCount = 0;
    m_fromBits = bits ? kBitLevels : 0;
    if (m_count == 0) {
        return false;
    }
    // Level 0 from the values; each level above from the one below, until one group of F
    // nodes or fewer covers a whole level.
    int32_t size = (m_count + B - 1) / B;
    for (;;) {
        m_levels[m_levelCount].size = size;
        ++m_levelCount;
        if (size <= F) {
            break;
        }
        size = (size + F - 1) / F;
    }
    return true;
}

void CChangeIndex::Build(const SignalValues& values) {
    const bool bits = values.BitWords() != nullptr;
    if (!Begin(values.Count(), bits)) {
        return;
    }
    if (bits) {
        WriteBits(values, 0, m_count);
        FinishWriting(values);
        return;
    }
    Level& base = m_levels[0];
    const int32_t whole = m_count / B;
    // The values are read a stretch of blocks at a time, each stretch with the value before it.
    uint32_t scratch[SignalValues::kBlockValues];
    constexpr int32_t kStretch = SignalValues::kBlockValues / B - 1;
    // Block 0 has no value before it: its first value changes nothing.
    const int32_t head = std::min(B, m_count);
    const uint32_t* v = values.Block(0, head, scratch);
    SummariseTail(v, 0, head, v[0], base.changes[0], base.lo[0], base.hi[0]);
    for (int32_t b = 1; b < whole; b += kStretch) {
        const int32_t blocks = std::min(kStretch, whole - b);
        v = values.Block(b * B - 1, blocks * B + 1, scratch);
        const auto at = static_cast<size_t>(b);
        SummariseBlocks(v + 1, blocks, base.changes.data() + at, base.lo.data() + at,
                        base.hi.data() + at);
    }
    if (whole >= 1 && whole < base.size) {
        const int32_t a = whole * B;
        const auto t = static_cast<size_t>(whole);
        v = values.Block(a - 1, m_count - a + 1, scratch);
        SummariseTail(v, 1, m_count - a + 1, v[0], base.changes[t], base.lo[t], base.hi[t]);
    }
    CombineLevels();
}

void CChangeIndex::CombineLevels() {
    for (size_t level = std::max<size_t>(1, m_fromBits + 1); level < m_levelCount; ++level) {
        const Level& below = m_levels[level - 1];
        Level& l = m_levels[level];
        CombineNodes(below.changes.data(), below.lo.data(), below.hi.data(), below.size,
                     l.changes.data(), l.lo.data(), l.hi.data());
    }
}

int32_t CChangeIndex::NextChange(const SignalValues& v, int32_t i, uint32_t mask) const {
    const int32_t n = m_count;
    int32_t j = std::max(i, 0) + 1;
    if (j >= n) {
        return n;
    }
    if (m_fromBits > 0) {
        return NextBitChange(v, j, mask);
    }
    const size_t base = 0;
    const int32_t span = B;
    // The rest of j's node, sample by sample, unless the node says nothing changes there: a
    // quiet node costs no read of the values.
    const int32_t nodeEnd = std::min(n, (j / span + 1) * span);
    if ((m_levels[base].changes[static_cast<size_t>(j / span)] & mask) == 0) {
        j = nodeEnd;
    }
    j = v.FirstChange(j, nodeEnd, mask);
    if (j < nodeEnd) {
        return j;
    }
    if (j >= n) {
        return n;
    }
    const int32_t index = NextMarked(base, j / span, mask);
    if (index < 0) {
        return n;
    }
    return v.FirstChange(std::max(index * span, 1), n, mask);
}

int32_t CChangeIndex::LastChange(const SignalValues& v, int32_t i, uint32_t mask) const {
    int32_t j = std::min(i, m_count - 1);
    if (j < 1) {
        return 0;
    }
    if (m_fromBits > 0) {
        return LastBitChange(v, j, mask);
    }
    const size_t base = 0;
    const int32_t span = B;
    const int32_t nodeStart = j / span * span;
    const int32_t last = v.LastChange(std::max(nodeStart, 1), j + 1, mask);
    if (last >= std::max(nodeStart, 1)) {
        return last;
    }
    if (nodeStart == 0) {
        return 0;
    }
    const int32_t index = LastMarked(base, nodeStart / span - 1, mask);
    if (index < 0) {
        return 0;
    }
    return std::max(v.LastChange(1, std::min(index * span + span, m_count), mask), 0);
}

int32_t CChangeIndex::NextMarked(size_t base, int32_t index, uint32_t mask) const {
    // Up the levels over the rest of each group, until a node holds a change.
    size_t level = base;
    for (;;) {
        const Level& l = m_levels[level];
        const int32_t end = std::min(l.size, (index / F + 1) * F);
        while (index < end && (l.changes[static_cast<size_t>(index)] & mask) == 0) {
            ++index;
        }
        if (index < end) {
            break;
        }
        if (end >= l.size) {
            return -1;
        }
        index = end / F;
        ++level;
    }
    // Down again to the first node below that holds it.
    while (level > base) {
        --level;
        index *= F;
        while ((m_levels[level].changes[static_cast<size_t>(index)] & mask) == 0) {
            ++index;
        }
    }
    return index;
}

int32_t CChangeIndex::LastMarked(size_t base, int32_t index, uint32_t mask) const {
    size_t level = base;
    for (;;) {
        const Level& l = m_levels[level];
        const int32_t begin = index / F * F;
        while (index >= begin && (l.changes[static_cast<size_t>(index)] & mask) == 0) {
            --index;
        }
        if (index >= begin) {
            break;
        }
        if (begin == 0) {
            return -1;
        }
        index = begin / F - 1;
        ++level;
    }
    while (level > base) {
        --level;
        index = std::min(index * F + F - 1, m_levels[level].size - 1);
        while ((m_levels[level].changes[static_cast<size_t>(index)] & mask) == 0) {
            --index;
        }
    }
    return index;
}

int32_t CChangeIndex::NextBitChange(const SignalValues& v, int32_t j, uint32_t mask) const {
    const int32_t n = m_count;
    if ((mask & 1u) == 0) {
        return n;
    }
    // The rest of j's block, then the blocks after it that the map marks in j's word of it.
    const int32_t blockEnd = std::min(n, (j / B + 1) * B);
    const int32_t r = v.FirstChange(j, blockEnd, 1u);
    if (r < blockEnd || blockEnd >= n) {
        return r;
    }
    const int32_t block = j / B + 1;
    uint64_t m = m_blockBits[static_cast<size_t>(block >> 6)] & (~uint64_t{0} << (block & 63));
    int32_t index = block >> 6;
    if (m == 0) {
        // Up the kept levels over the rest of each group, until a node holds a change, and
        // down again to it: a node of the lowest kept level is one word of the map.
        ++index;
        if (m_levelCount <= kBitLevels) {
            return n;
        }
        index = NextMarked(kBitLevels, index, 1u);
        if (index < 0) {
            return n;
        }
        m = m_blockBits[static_cast<size_t>(index)];
    }
    const int32_t first = 64 * index + std::countr_zero(m);
    return v.FirstChange(std::max(first * B, 1), n, 1u);
}

int32_t CChangeIndex::LastBitChange(const SignalValues& v, int32_t j, uint32_t mask) const {
    if ((mask & 1u) == 0) {
        return 0;
    }
    // j's block down from j, then the blocks before it that the map marks in j's word of it.
    const int32_t blockStart = j / B * B;
    const int32_t last = v.LastChange(std::max(blockStart, 1), j + 1, 1u);
    if (last >= std::max(blockStart, 1)) {
        return last;
    }
    const int32_t block = j / B;
    int32_t index = block >> 6;
    uint64_t m = m_blockBits[static_cast<size_t>(index)] & ((uint64_t{1} << (block & 63)) - 1);
    if (m == 0) {
        if (index == 0 || m_levelCount <= kBitLevels) {
            return 0;
        }
        --index;
        index = LastMarked(kBitLevels, index, 1u);
        if (index < 0) {
            return 0;
        }
        m = m_blockBits[static_cast<size_t>(index)];
    }
    const int32_t at = 64 * index + 63 - std::countl_zero(m);
    return std::max(v.LastChange(std::max(at * B, 1), std::min(at * B + B, m_count), 1u), 0);
}

bool CChangeIndex::NodesChange(const SignalValues& v, int32_t lo, int32_t hi, uint32_t mask) const {
    // The range splits into few nodes on each level: up to F - 1 at either end outside the
    // whole groups, and the groups as nodes of the level above. The nodes of the highest levels
    // are asked first: they are the fewest bytes, read in every column from little memory that
    // stays in the cache, and a range that changes often is answered there.
    struct Piece {
        int32_t lo;
        int32_t hi;
    };
    constexpr size_t kMaxLevels = 16; // 64 * 8^15 is far beyond any count
    Piece pieces[2 * kMaxLevels + 1];
    size_t levelOf[2 * kMaxLevels + 1];
    size_t n = 0;
    for (size_t level = 0; lo <= hi; ++level) {
        const int32_t size = m_levels[level].size;
        if (level + 1 == m_levelCount) {
            pieces[n] = {lo, hi};
            levelOf[n++] = level;
            break;
        }
        const int32_t wholeLo = std::min((lo + F - 1) / F * F, hi + 1);
        const int32_t wholeHi = hi + 1 == size ? hi : std::max((hi + 1) / F * F - 1, wholeLo - 1);
        if (lo < wholeLo) {
            pieces[n] = {lo, wholeLo - 1};
            levelOf[n++] = level;
        }
        if (wholeHi < hi) {
            pieces[n] = {wholeHi + 1, hi};
            levelOf[n++] = level;
        }
        if (wholeLo > wholeHi) {
            break;
        }
        lo = wholeLo / F;
        hi = wholeHi / F;
    }
    while (n > 0) {
        --n;
        const size_t level = levelOf[n];
        if (level < m_fromBits) {
            for (int32_t k = pieces[n].lo; k <= pieces[n].hi; ++k) {
                if ((ChangesAt(v, level, k) & mask) != 0) {
                    return true;
                }
            }
            continue;
        }
        const std::vector<uint32_t>& changes = m_levels[level].changes;
        for (int32_t k = pieces[n].lo; k <= pieces[n].hi; ++k) {
            if ((changes[static_cast<size_t>(k)] & mask) != 0) {
                return true;
            }
        }
    }
    return false;
}

bool CChangeIndex::SamplesChange(const SignalValues& v, int32_t a, int32_t b, uint32_t mask) const {
    if ((ChangesAt(v, 0, a / B) & mask) == 0) {
        return false;
    }
    return v.FirstChange(std::max(a, 1), b + 1, mask) <= b;
}

bool CChangeIndex::ChangesWithin(const SignalValues& v, int32_t a, int32_t b, uint32_t mask) const {
    // The first value has none before it: node 0 holds the changes from 1 on.
    a = std::max(a, 1);
    b = std::min(b, m_count - 1);
    if (a > b) {
        return false;
    }
    const int32_t blockA = a / B;
    const int32_t blockB = b / B;
    const bool headWhole = a % B == 0 || a == 1;
    const bool tailWhole = (b + 1) % B == 0 || b == m_count - 1;
    if (blockA == blockB) {
        return headWhole && tailWhole ? (ChangesAt(v, 0, blockA) & mask) != 0
                                      : SamplesChange(v, a, b, mask);
    }
    const int32_t lo = headWhole ? blockA : blockA + 1;
    const int32_t hi = tailWhole ? blockB : blockB - 1;
    if (lo <= hi && NodesChange(v, lo, hi, mask)) {
        return true;
    }
    return (!headWhole && SamplesChange(v, a, (blockA + 1) * B - 1, mask)) ||
           (!tailWhole && SamplesChange(v, blockB * B, b, mask));
}

CChangeIndex::RangeProbe CChangeIndex::Probe(int64_t length) const {
    // The highest level of which any range of the length holds a whole node: one that spans
    // s samples lies inside every range of 2s - 1 samples or more.
    RangeProbe probe;
    probe.m_index = this;
    int32_t shift = kBlockShift;
    size_t level = 0;
    if (m_levelCount == 0 || (int64_t{2} << shift) - 1 > length) {
        return probe;
    }
    while (level + 1 < m_levelCount && (int64_t{2} << (shift + kFanShift)) - 1 <= length) {
        shift += kFanShift;
        ++level;
    }
    if (level < m_fromBits) {
        return probe; // no nodes of its own there: each range asks the bits
    }
    probe.m_nodes = m_levels[level].changes.data();
    probe.m_shift = shift;
    probe.m_span = int64_t{1} << shift;
    probe.m_length = (int64_t{2} << shift) - 1;
    return probe;
}
