#include "model/ChangeIndex.h"

#include "platform/HotLoop.h"

#include <atomic>

// Built at -O3 (see model/CMakeLists.txt): the summary of the lowest level is one pass over the
// values, and must keep up with copying them.

namespace {

constexpr int32_t B = CChangeIndex::kBlock;
constexpr int32_t F = CChangeIndex::kFan;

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

std::atomic<uint64_t> g_generation{0};

} // namespace

void CChangeIndex::Build(const uint32_t* values, int32_t count) {
    m_generation = g_generation.fetch_add(1, std::memory_order_relaxed) + 1;
    m_count = values != nullptr ? std::max(count, 0) : 0;
    m_levelCount = 0;
    if (m_count == 0) {
        return;
    }
    // Level 0 from the values; each level above from the one below, until one group of F
    // nodes or fewer covers a whole level.
    int32_t size = (m_count + B - 1) / B;
    for (;;) {
        if (m_levels.size() <= m_levelCount) {
            m_levels.emplace_back();
        }
        Level& l = m_levels[m_levelCount];
        const auto n = static_cast<size_t>(size);
        if (l.changes.size() < n) {
            l.changes.resize(n);
            l.lo.resize(n);
            l.hi.resize(n);
        }
        l.size = size;
        ++m_levelCount;
        if (size <= F) {
            break;
        }
        size = (size + F - 1) / F;
    }

    Level& base = m_levels[0];
    const int32_t whole = m_count / B;
    // Block 0 has no value before it: its first value changes nothing.
    SummariseTail(values, 0, std::min(B, m_count), values[0], base.changes[0], base.lo[0],
                  base.hi[0]);
    if (whole > 1) {
        SummariseBlocks(values + B, whole - 1, base.changes.data() + 1, base.lo.data() + 1,
                        base.hi.data() + 1);
    }
    if (whole >= 1 && whole < base.size) {
        const int32_t a = whole * B;
        const auto t = static_cast<size_t>(whole);
        SummariseTail(values, a, m_count, values[a - 1], base.changes[t], base.lo[t], base.hi[t]);
    }

    for (size_t level = 1; level < m_levelCount; ++level) {
        const Level& below = m_levels[level - 1];
        Level& l = m_levels[level];
        for (int32_t i = 0; i < l.size; ++i) {
            uint32_t c = 0;
            uint32_t lo = 0xFFFFFFFFu;
            uint32_t hi = 0;
            for (int32_t k = i * F; k < std::min(i * F + F, below.size); ++k) {
                const auto s = static_cast<size_t>(k);
                c |= below.changes[s];
                lo = std::min(lo, below.lo[s]);
                hi = std::max(hi, below.hi[s]);
            }
            const auto d = static_cast<size_t>(i);
            l.changes[d] = c;
            l.lo[d] = lo;
            l.hi[d] = hi;
        }
    }
}

int32_t CChangeIndex::NextChange(const uint32_t* v, int32_t i, uint32_t mask) const {
    const int32_t n = m_count;
    int32_t j = std::max(i, 0) + 1;
    if (j >= n) {
        return n;
    }
    // The rest of j's block, sample by sample.
    for (const int32_t blockEnd = std::min(n, (j / B + 1) * B); j < blockEnd; ++j) {
        if (((v[j] ^ v[j - 1]) & mask) != 0) {
            return j;
        }
    }
    if (j >= n) {
        return n;
    }
    // Up the levels over the rest of each group, until a node holds a change.
    size_t level = 0;
    int32_t index = j / B;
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
            return n;
        }
        index = end / F;
        ++level;
    }
    // Down again to the first node below that holds it, then to the sample.
    while (level > 0) {
        --level;
        index *= F;
        while ((m_levels[level].changes[static_cast<size_t>(index)] & mask) == 0) {
            ++index;
        }
    }
    for (j = std::max(index * B, 1);; ++j) {
        if (((v[j] ^ v[j - 1]) & mask) != 0) {
            return j;
        }
    }
}

int32_t CChangeIndex::LastChange(const uint32_t* v, int32_t i, uint32_t mask) const {
    int32_t j = std::min(i, m_count - 1);
    if (j < 1) {
        return 0;
    }
    const int32_t blockStart = j / B * B;
    for (; j >= std::max(blockStart, 1); --j) {
        if (((v[j] ^ v[j - 1]) & mask) != 0) {
            return j;
        }
    }
    if (blockStart == 0) {
        return 0;
    }
    size_t level = 0;
    int32_t index = blockStart / B - 1;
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
            return 0;
        }
        index = begin / F - 1;
        ++level;
    }
    while (level > 0) {
        --level;
        index = std::min(index * F + F - 1, m_levels[level].size - 1);
        while ((m_levels[level].changes[static_cast<size_t>(index)] & mask) == 0) {
            --index;
        }
    }
    for (j = std::min(index * B + B, m_count) - 1;; --j) {
        if (((v[j] ^ v[j - 1]) & mask) != 0) {
            return j;
        }
    }
}
