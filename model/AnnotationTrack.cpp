// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/AnnotationTrack.h"

#include <numeric>

// Collects the annotations of one row, then turns them into sorted arrays and a tree of summaries
// for range queries. Add appends annotations in any order and keeps one copy of each distinct set
// of texts; Finish sorts them and only then derives the kinds, starts, drawn ends and levels,
// which all go by sorted index. FirstFrom and NarrowEnd read those arrays, so they need Finish to
// have run.
void CAnnotationRow::Add(uint64_t start, uint64_t end, int32_t annClass,
                         const std::vector<std::string>& texts) {
    TrackAnnotation a;
    a.start = start;
    a.end = end;
    a.annClass = annClass;
    a.textCount = static_cast<uint32_t>(texts.size());
    // Each text with its length before it: no two different sets make the same key.
    std::string key;
    for (const std::string& t : texts) {
        const auto length = static_cast<uint32_t>(t.size());
        key.append(reinterpret_cast<const char*>(&length), sizeof length);
        key += t;
    }
    // The size of m_texts is taken before the insert below grows it, so a new set is mapped to
    // where its first text will lie. With three texts stored, a new set gets 3, while a known one
    // keeps its earlier place.
    const auto [at, added] =
        m_textSetAt.try_emplace(std::move(key), static_cast<uint32_t>(m_texts.size()));
    if (added) {
        m_texts.insert(m_texts.end(), texts.begin(), texts.end());
    }
    a.firstText = at->second;
    m_annotations.push_back(a);
}

void CAnnotationRow::Finish() {
    m_textSetAt = {};
    // Decoders give annotations as they end; a stack's rows mix lengths, so order them.
    std::stable_sort(m_annotations.begin(), m_annotations.end(),
                     [](const TrackAnnotation& x, const TrackAnnotation& y) {
                         return x.start != y.start ? x.start < y.start : x.end < y.end;
                     });
    const size_t n = m_annotations.size();
    // A set of texts lies in one place: the class and that place name a kind.
    m_kinds.resize(n);
    m_kindExample.clear();
    std::unordered_map<uint64_t, uint32_t> kindOf;
    for (size_t i = 0; i < n; ++i) {
        const TrackAnnotation& a = m_annotations[i];
        const uint64_t key =
            (uint64_t{static_cast<uint32_t>(a.annClass)} << 32) | uint64_t{a.firstText};
        const auto [it, added] =
            kindOf.try_emplace(key, static_cast<uint32_t>(m_kindExample.size()));
        if (added) {
            m_kindExample.push_back(static_cast<uint32_t>(i));
        }
        m_kinds[i] = it->second;
    }
    m_starts.resize(n);
    m_ends.resize(n);
    m_reached.resize(n);
    uint64_t reached = 0;
    for (size_t i = 0; i < n; ++i) {
        const TrackAnnotation& a = m_annotations[i];
        m_starts[i] = a.start;
        // An annotation from 10 to 10 gets the drawn end 11, so Length is one sample instead of
        // zero.
        m_ends[i] = std::max(a.end, a.start + 1);
        reached = std::max(reached, m_ends[i]);
        // Ends need not rise with starts, as a long annotation can outlast later ones. This
        // running maximum never falls, which the binary search in Cover relies on.
        m_reached[i] = reached;
    }
    m_levels.clear();
    // Level 0 combines kFan annotations, each level above kFan nodes of the one below.
    std::vector<Node> below(n);
    for (size_t i = 0; i < n; ++i) {
        below[i] = Node{Length(i), Length(i), m_ends[i]};
    }
    // With kFan at 16, 100 annotations give a level of 7 nodes and then one of 1. The last node of
    // a level may cover fewer; a row of one annotation gets no level.
    while (below.size() > 1) {
        std::vector<Node> level((below.size() + kFan - 1) / kFan);
        for (size_t k = 0; k < level.size(); ++k) {
            Node node = below[k * kFan];
            for (size_t c = k * kFan + 1; c < std::min(below.size(), (k + 1) * kFan); ++c) {
                node.shortest = std::min(node.shortest, below[c].shortest);
                node.longest = std::max(node.longest, below[c].longest);
                node.lastEnd = std::max(node.lastEnd, below[c].lastEnd);
            }
            level[k] = node;
        }
        m_levels.push_back(level);
        below = std::move(level);
    }
}

size_t CAnnotationRow::FirstFrom(uint64_t s, size_t from) const {
    const size_t n = m_starts.size();
    size_t lo = std::min(from, n);
    size_t step = 1;
    // From index 0 this probes 1, 3, 7, 15 and so on. Every lo it moves to starts before s, so the
    // answer lies from lo to lo + step, or is n.
    while (lo + step < n && m_starts[lo + step] < s) {
        lo += step;
        step *= 2;
    }
    const auto begin = m_starts.begin() + static_cast<std::ptrdiff_t>(lo);
    const auto end = m_starts.begin() + static_cast<std::ptrdiff_t>(std::min(n, lo + step + 1));
    return static_cast<size_t>(std::lower_bound(begin, end, s) - m_starts.begin());
}

uint64_t CAnnotationRow::NarrowEnd(size_t a, size_t b, uint64_t wide) const {
    uint64_t reach = 0;
    size_t i = a;
    while (i < b) {
        // The largest node that starts at i and lies within [i, b) answers whole when all its
        // annotations are narrow, or all wide.
        size_t top = 0;
        // For [16, 40) the node over 16 to 31 fits, but the next would end at 48, so 32 to 39 are
        // visited singly.
        while (top < m_levels.size() && Starts(i, top) && i + Span(top) <= b) {
            ++top;
        }
        bool whole = false;
        for (size_t l = top; l-- > 0;) {
            const Node& node = m_levels[l][NodeOf(i, l)];
            if (node.longest < wide) {
                reach = std::max(reach, node.lastEnd);
            } else if (node.shortest < wide) {
                // In a mixed node lastEnd may belong to a wide annotation, so smaller nodes are
                // tried, down to the single annotation.
                continue;
            }
            i += Span(l);
            whole = true;
            break;
        }
        if (whole) {
            continue;
        }
        if (Length(i) < wide) {
            reach = std::max(reach, m_ends[i]);
        }
        ++i;
    }
    return reach;
}
