// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/AnnotationSearch.h"

#include <algorithm>

CAnnotationList::CAnnotationList(Tracks tracks) : m_tracks(std::move(tracks)) {
    for (size_t t = 0; t < m_tracks.size(); ++t) {
        if (m_tracks[t] == nullptr) {
            continue;
        }
        for (const CAnnotationRow& row : m_tracks[t]->rows) {
            m_rows.push_back(&row);
            m_trackOf.push_back(t);
            m_size += row.Size();
            if (row.Size() > 0) {
                m_lastStart = std::max(m_lastStart, row.At(row.Size() - 1).start);
            }
        }
    }
}

uint64_t CAnnotationList::CountBefore(uint64_t s) const {
    uint64_t n = 0;
    for (const CAnnotationRow* row : m_rows) {
        n += row->FirstStartingAt(s);
    }
    return n;
}

std::vector<uint32_t> CAnnotationList::CursorAt(uint64_t i) const {
    std::vector<uint32_t> cursor(m_rows.size(), 0);
    if (i >= m_size) {
        for (size_t r = 0; r < m_rows.size(); ++r) {
            cursor[r] = static_cast<uint32_t>(m_rows[r]->Size());
        }
        return cursor;
    }
    if (m_rows.size() == 1) {
        cursor[0] = static_cast<uint32_t>(i);
        return cursor;
    }
    // The start s of the annotation at i: the latest sample with at most i annotations before
    // it. Fewer than i + 1 start before any sample up to the latest start, and all of them
    // after it.
    uint64_t lo = 0;
    uint64_t hi = m_lastStart;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo + 1) / 2;
        if (CountBefore(mid) <= i) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // Those that start before s come first; of those at s, the rows' order decides.
    uint64_t rest = i - CountBefore(lo);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const CAnnotationRow& row = *m_rows[r];
        const size_t at = row.FirstStartingAt(lo);
        const size_t after = lo < UINT64_MAX ? row.FirstStartingAt(lo + 1) : row.Size();
        const uint64_t taken = std::min<uint64_t>(rest, after - at);
        cursor[r] = static_cast<uint32_t>(at + taken);
        rest -= taken;
    }
    return cursor;
}

AnnotationRef CAnnotationList::Next(std::vector<uint32_t>& cursor) const {
    // The earliest start among the rows' next annotations; the first row of those at it.
    size_t best = m_rows.size();
    uint64_t bestStart = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (cursor[r] < m_rows[r]->Size()) {
            const uint64_t s = m_rows[r]->At(cursor[r]).start;
            if (best == m_rows.size() || s < bestStart) {
                best = r;
                bestStart = s;
            }
        }
    }
    const AnnotationRef ref{static_cast<uint32_t>(best), cursor[best]};
    ++cursor[best];
    return ref;
}

AnnotationRef CAnnotationList::At(uint64_t i) const {
    if (m_rows.size() == 1) {
        return {0, static_cast<uint32_t>(i)};
    }
    std::vector<uint32_t> cursor = CursorAt(i);
    return Next(cursor);
}

std::string ClassName(const CAnnotationRow& row, int32_t annClass) {
    const std::string& id = row.ClassId(annClass);
    return row.Decoder() + ": " + (id.empty() ? std::to_string(annClass) : id);
}

std::vector<std::string> CAnnotationList::ClassNames() const {
    std::vector<std::string> names;
    for (const CAnnotationRow* row : m_rows) {
        // The classes the row holds: a row shows a few of its decoder's classes.
        std::vector<bool> seen(row->ClassCount() + 1, false);
        for (size_t i = 0; i < row->Size(); ++i) {
            const int32_t c = row->At(i).annClass;
            const size_t k =
                c >= 0 && size_t(c) < row->ClassCount() ? size_t(c) : row->ClassCount();
            if (seen[k]) {
                continue;
            }
            seen[k] = true;
            std::string name = ClassName(*row, c);
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

namespace {

// Whether each class of a row is shown; one more entry for classes the row does not name.
std::vector<uint8_t> ShownClasses(const CAnnotationRow& row,
                                  const std::vector<std::string>& hidden) {
    std::vector<uint8_t> shown(row.ClassCount() + 1, 1);
    if (hidden.empty()) {
        return shown;
    }
    for (size_t c = 0; c < row.ClassCount(); ++c) {
        shown[c] =
            std::find(hidden.begin(), hidden.end(), ClassName(row, int32_t(c))) == hidden.end();
    }
    return shown;
}

// What a search asks of each row, worked out once: whether each kind of annotation (a class
// with its texts) is shown and matches.
std::vector<std::vector<uint8_t>> Tests(const CAnnotationList& list,
                                        const CAnnotationFilter& filter,
                                        const std::vector<std::string>& hidden) {
    std::vector<std::vector<uint8_t>> tests;
    for (const CAnnotationRow* row : list.Rows()) {
        const std::vector<uint8_t> classes = ShownClasses(*row, hidden);
        const size_t classCount = row->ClassCount();
        tests.push_back(row->MatchKinds([&](int32_t annClass, std::span<const std::string> texts) {
            const size_t c =
                annClass >= 0 && size_t(annClass) < classCount ? size_t(annClass) : classCount;
            return classes[c] != 0 && filter.Matches(texts);
        }));
    }
    return tests;
}

// Appends the matches among the annotations between the places from and to (cursors of the
// list) to found, in the list's order: each row's in turn, then merged by start.
void SearchRange(const CAnnotationList& list, const std::vector<std::vector<uint8_t>>& tests,
                 const std::vector<uint32_t>& from, const std::vector<uint32_t>& to,
                 std::vector<AnnotationRef>& found) {
    std::vector<std::vector<uint32_t>> byRow(list.Rows().size());
    size_t rowsFound = 0;
    for (size_t r = 0; r < list.Rows().size(); ++r) {
        const CAnnotationRow& row = *list.Rows()[r];
        const uint8_t* matches = tests[r].data();
        std::vector<uint32_t>& hits = byRow[r];
        for (uint32_t k = from[r]; k < to[r]; ++k) {
            if (matches[row.KindOf(k)] != 0) {
                hits.push_back(k);
            }
        }
        rowsFound += hits.empty() ? 0u : 1u;
    }
    if (rowsFound <= 1) {
        for (size_t r = 0; r < byRow.size(); ++r) {
            for (const uint32_t k : byRow[r]) {
                found.push_back({static_cast<uint32_t>(r), k});
            }
        }
        return;
    }
    // Each row's hits are in order already: the earliest head of the rows, the first row at a
    // tie, as the list orders them.
    std::vector<size_t> next(byRow.size(), 0);
    for (;;) {
        size_t best = byRow.size();
        uint64_t bestStart = 0;
        for (size_t r = 0; r < byRow.size(); ++r) {
            if (next[r] < byRow[r].size()) {
                const uint64_t s = list.Rows()[r]->At(byRow[r][next[r]]).start;
                if (best == byRow.size() || s < bestStart) {
                    best = r;
                    bestStart = s;
                }
            }
        }
        if (best == byRow.size()) {
            return;
        }
        found.push_back({static_cast<uint32_t>(best), byRow[best][next[best]++]});
    }
}

} // namespace

std::vector<AnnotationRef> SearchAnnotations(const CAnnotationList& list,
                                             const CAnnotationFilter& filter,
                                             const std::vector<std::string>& hidden) {
    std::vector<AnnotationRef> found;
    SearchRange(list, Tests(list, filter, hidden), list.CursorAt(0), list.CursorAt(list.Size()),
                found);
    return found;
}

CAnnotationSearch::CAnnotationSearch(std::shared_ptr<const CAnnotationList> list,
                                     CAnnotationFilter filter, std::vector<std::string> hidden,
                                     std::function<void()> more)
    : m_list(std::move(list)), m_filter(std::move(filter)), m_hidden(std::move(hidden)),
      m_more(std::move(more)), m_thread([this] { Run(); }) {}

CAnnotationSearch::~CAnnotationSearch() {
    m_cancel.store(true);
    m_thread.join();
}

void CAnnotationSearch::Run() {
    const std::vector<std::vector<uint8_t>> tests = Tests(*m_list, m_filter, m_hidden);
    const uint64_t n = m_list->Size();
    std::vector<AnnotationRef> found;
    std::vector<uint32_t> from = m_list->CursorAt(0);
    for (uint64_t i = 0; i < n && !m_cancel.load(); i += kChunk) {
        const uint64_t to = std::min(n, i + kChunk);
        std::vector<uint32_t> until = m_list->CursorAt(to);
        SearchRange(*m_list, tests, from, until, found);
        from = std::move(until);
        m_looked.store(to);
        if (!found.empty()) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_found.insert(m_found.end(), found.begin(), found.end());
            }
            found.clear();
            if (m_more) {
                m_more();
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
    }
    if (m_more) {
        m_more();
    }
}

bool CAnnotationSearch::Take(std::vector<AnnotationRef>& into) {
    std::lock_guard<std::mutex> lock(m_lock);
    into.insert(into.end(), m_found.begin(), m_found.end());
    m_found.clear();
    return m_done;
}
