// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one decoder stack made of a capture, as a view draws it: rows of labelled spans of
// samples (annotations), each row with a summary that tells what a strip of pixel columns shows
// without visiting every annotation, so that a paint zoomed out over a long capture costs what
// its columns cost. A row is filled and finished once on any thread, then only read: the views
// of a document share it on the user-interface thread without a lock.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct TrackAnnotation {
    uint64_t start = 0;
    // The sample after the last; an annotation of no length still covers its start sample.
    uint64_t end = 0;
    int32_t annClass = 0; // the decoder's class index: the colour it is drawn in
    uint32_t firstText = 0;
    uint32_t textCount = 0;
};

class CAnnotationRow {
public:
    explicit CAnnotationRow(std::string label = {}) : m_label(std::move(label)) {}

    // texts longest first, as decoders give them. Only before Finish. Annotations with the
    // same texts share one copy of them (a decoder says "Start bit" a million times).
    void Add(uint64_t start, uint64_t end, int32_t annClass, const std::vector<std::string>& texts);
    // Orders the annotations by start and builds the summary; once, after the last Add.
    void Finish();

    const std::string& Label() const { return m_label; }
    // Which decoder gave the row, and the ids of its classes by index, for readers that name
    // them (a table of the annotations); only before Finish.
    void SetDecoder(std::string id, std::vector<std::string> classIds) {
        m_decoder = std::move(id);
        m_classIds = std::move(classIds);
    }
    const std::string& Decoder() const { return m_decoder; }
    // The id of class index annClass; empty when the decoder did not say.
    const std::string& ClassId(int32_t annClass) const {
        static const std::string none;
        return annClass >= 0 && size_t(annClass) < m_classIds.size() ? m_classIds[size_t(annClass)]
                                                                     : none;
    }
    size_t ClassCount() const { return m_classIds.size(); }
    size_t Size() const { return m_annotations.size(); }
    // The annotations ordered by start (then by end).
    const TrackAnnotation& At(size_t i) const { return m_annotations[i]; }
    std::span<const std::string> Texts(const TrackAnnotation& a) const {
        return {m_texts.data() + a.firstText, a.textCount};
    }
    // The first annotation that starts at or after sample s; Size() when none does.
    size_t FirstStartingAt(uint64_t s) const { return FirstFrom(s); }
    // Each annotation's kind: its class with its set of texts, numbered from 0 once Finish
    // has run. A search asks matches(annClass, texts) once a kind and then reads four bytes an
    // annotation: table[KindOf(i)] says whether annotation i matched.
    uint32_t KindOf(size_t i) const { return m_kinds[i]; }
    template <class Matches> std::vector<uint8_t> MatchKinds(Matches&& matches) const {
        std::vector<uint8_t> table(m_kindExample.size(), 0);
        for (size_t k = 0; k < m_kindExample.size(); ++k) {
            const TrackAnnotation& a = m_annotations[m_kindExample[k]];
            table[k] = matches(a.annClass, Texts(a)) ? 1 : 0;
        }
        return table;
    }

    // A strip of `count` columns, column c holding the samples [first + c * perColumn,
    // first + (c + 1) * perColumn). An annotation of at least `wide` samples is drawn as a box
    // of its own; narrower ones merge into blocks over the columns they touch.
    struct Strip {
        uint64_t first = 0;
        uint64_t perColumn = 1;
        int64_t count = 0;
        uint64_t wide = 1;
    };
    // Calls box(index) for every wide annotation that reaches into the strip, in order, and
    // block(c0, c1) for each maximal run of columns c0 <= c < c1 that a narrow one touches,
    // left to right. Costs a few searches per column that a narrow annotation starts in, and
    // one per box: never a visit to each annotation of a dense stretch.
    template <class Box, class Block>
    void Cover(const Strip& strip, Box&& box, Block&& block) const;

private:
    // The annotation's length as drawn: at least one sample.
    uint64_t Length(size_t i) const { return m_ends[i] - m_starts[i]; }
    // Node k of level l of the summary covers the annotations [k * Span(l), (k + 1) * Span(l)):
    // powers of two, so that the walks, which ask at every step, shift instead of dividing.
    static constexpr size_t kFanBits = 4;
    static constexpr size_t kFan = size_t{1} << kFanBits;
    static size_t Span(size_t level) { return size_t{1} << (kFanBits * (level + 1)); }
    static bool Starts(size_t i, size_t level) { return (i & (Span(level) - 1)) == 0; }
    static size_t NodeOf(size_t i, size_t level) { return i >> (kFanBits * (level + 1)); }
    // The first i >= from with may(level, node) for every summary node that holds it and is(i);
    // Size() when none. Nodes that cannot hold one are passed over whole.
    template <class May, class Is> size_t Next(size_t from, May&& may, Is&& is) const;
    // The latest end of the annotations [a, b) shorter than wide; 0 when there is none.
    uint64_t NarrowEnd(size_t a, size_t b, uint64_t wide) const;
    // The first annotation at or after index `from` that starts at or after sample s: a search
    // that gallops from `from`, as the columns of a strip move on by a few annotations each.
    size_t FirstFrom(uint64_t s, size_t from = 0) const;

    struct Node {
        uint64_t shortest = 0;
        uint64_t longest = 0;
        uint64_t lastEnd = 0;
    };

    std::string m_label;
    std::string m_decoder;
    std::vector<std::string> m_classIds;
    std::vector<TrackAnnotation> m_annotations;
    std::vector<std::string> m_texts;
    // While annotations are added: where each distinct set of texts lies, by its texts.
    std::unordered_map<std::string, uint32_t> m_textSetAt;
    std::vector<uint32_t> m_kinds;       // of each annotation
    std::vector<uint32_t> m_kindExample; // an annotation of each kind
    std::vector<uint64_t> m_starts;      // of m_annotations, for the searches
    std::vector<uint64_t> m_ends;        // as drawn: at least start + 1
    std::vector<uint64_t> m_reached;     // the latest end of the annotations up to each one
    std::vector<std::vector<Node>> m_levels;
};

// One decoder stack's rows, with what the user is to read beside them: its progress while it
// decodes, or why it failed.
struct AnnotationTrack {
    std::string stackText; // the stack as written: "uart:rx=0:baudrate=115200"
    std::vector<CAnnotationRow> rows;
    std::string status; // "Decoding 40%", an error, or empty
    bool failed = false;
};

template <class May, class Is> size_t CAnnotationRow::Next(size_t from, May&& may, Is&& is) const {
    const size_t n = m_annotations.size();
    size_t i = from;
    while (i < n) {
        // The nodes that start at i, the largest first: the first that cannot hold a match
        // is stepped over whole.
        size_t top = 0;
        while (top < m_levels.size() && Starts(i, top)) {
            ++top;
        }
        bool skipped = false;
        for (size_t l = top; l-- > 0;) {
            if (!may(m_levels[l][NodeOf(i, l)])) {
                i += Span(l);
                skipped = true;
                break;
            }
        }
        if (skipped) {
            continue;
        }
        if (is(i)) {
            return i;
        }
        ++i;
    }
    return n;
}

template <class Box, class Block>
void CAnnotationRow::Cover(const Strip& strip, Box&& box, Block&& block) const {
    const size_t n = m_annotations.size();
    if (n == 0 || strip.count <= 0 || strip.perColumn == 0) {
        return;
    }
    const uint64_t k = strip.perColumn;
    const uint64_t wide = std::max<uint64_t>(strip.wide, 1);
    const uint64_t first = strip.first;
    const uint64_t end = first + static_cast<uint64_t>(strip.count) * k;
    const auto column = [&](uint64_t s) { return static_cast<int64_t>((s - first) / k); };

    // Boxes: the first annotation that reaches past the strip's start, then the wide ones.
    size_t i = static_cast<size_t>(std::upper_bound(m_reached.begin(), m_reached.end(), first) -
                                   m_reached.begin());
    for (;;) {
        i = Next(
            i, [&](const Node& node) { return node.longest >= wide && node.lastEnd > first; },
            [&](size_t j) { return Length(j) >= wide && m_ends[j] > first; });
        if (i >= n || m_starts[i] >= end) {
            break;
        }
        box(i);
        ++i;
    }

    // Blocks: a narrow annotation is shorter than wide, so one that reaches into a column
    // starts less than wide samples before it; each column that one starts in is visited once.
    int64_t runStart = -1;
    int64_t runEnd = -1;
    const auto touch = [&](int64_t c0, uint64_t reach) {
        const int64_t c1 = column(std::min(reach, end) - 1) + 1;
        if (runStart >= 0 && c0 <= runEnd) {
            runEnd = std::max(runEnd, c1);
            return;
        }
        if (runStart >= 0) {
            block(runStart, runEnd);
        }
        runStart = c0;
        runEnd = c1;
    };
    const uint64_t before = first > wide - 1 ? first - (wide - 1) : 0;
    const uint64_t reach = NarrowEnd(FirstFrom(before), FirstFrom(first), wide);
    if (reach > first) {
        touch(0, reach);
    }
    int64_t c = 0;
    size_t from = FirstFrom(first);
    while (c < strip.count) {
        const size_t j = Next(
            from, [&](const Node& node) { return node.shortest < wide; },
            [&](size_t x) { return Length(x) < wide; });
        if (j >= n || m_starts[j] >= end) {
            break;
        }
        const int64_t c0 = column(m_starts[j]);
        from = FirstFrom(first + static_cast<uint64_t>(c0 + 1) * k, j);
        touch(c0, NarrowEnd(j, from, wide));
        c = c0 + 1;
    }
    if (runStart >= 0) {
        block(runStart, runEnd);
    }
}
