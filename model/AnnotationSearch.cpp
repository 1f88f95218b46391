// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/AnnotationSearch.h"

#include <algorithm>

CAnnotationList::CAnnotationList(Tracks tracks) : m_tracks(std::move(tracks)) {
    uint64_t total = 0;
    for (size_t t = 0; t < m_tracks.size(); ++t) {
        if (m_tracks[t] == nullptr) {
            continue;
        }
        for (const CAnnotationRow& row : m_tracks[t]->rows) {
            m_rows.push_back(&row);
            m_trackOf.push_back(t);
            m_before.push_back(total);
            total += row.Size();
        }
    }
    m_before.push_back(total);
}

AnnotationRef CAnnotationList::At(uint64_t i) const {
    // The last row that starts at or before i and holds something.
    const auto it = std::upper_bound(m_before.begin(), m_before.end() - 1, i);
    const auto row = static_cast<uint32_t>(it - m_before.begin() - 1);
    return {row, static_cast<uint32_t>(i - m_before[row])};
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
std::vector<bool> ShownClasses(const CAnnotationRow& row, const std::vector<std::string>& hidden) {
    std::vector<bool> shown(row.ClassCount() + 1, true);
    if (hidden.empty()) {
        return shown;
    }
    for (size_t c = 0; c < row.ClassCount(); ++c) {
        shown[c] =
            std::find(hidden.begin(), hidden.end(), ClassName(row, int32_t(c))) == hidden.end();
    }
    return shown;
}

// Looks at the annotations [from, to) of the list and appends the matches to found.
void SearchRange(const CAnnotationList& list, const CAnnotationFilter& filter,
                 const std::vector<std::vector<bool>>& shown, uint64_t from, uint64_t to,
                 std::vector<AnnotationRef>& found) {
    if (from >= to) {
        return;
    }
    AnnotationRef r = list.At(from);
    for (uint64_t i = from; i < to;) {
        const CAnnotationRow& row = *list.Rows()[r.row];
        const std::vector<bool>& classes = shown[r.row];
        const size_t end = std::min<uint64_t>(row.Size(), r.index + (to - i));
        for (size_t k = r.index; k < end; ++k) {
            const TrackAnnotation& a = row.At(k);
            const size_t c = a.annClass >= 0 && size_t(a.annClass) < row.ClassCount()
                                 ? size_t(a.annClass)
                                 : row.ClassCount();
            if (classes[c] && filter.Matches(row.Texts(a))) {
                found.push_back({r.row, static_cast<uint32_t>(k)});
            }
        }
        i += end - r.index;
        r = {r.row + 1, 0};
    }
}

std::vector<std::vector<bool>> Shown(const CAnnotationList& list,
                                     const std::vector<std::string>& hidden) {
    std::vector<std::vector<bool>> shown;
    for (const CAnnotationRow* row : list.Rows()) {
        shown.push_back(ShownClasses(*row, hidden));
    }
    return shown;
}

} // namespace

std::vector<AnnotationRef> SearchAnnotations(const CAnnotationList& list,
                                             const CAnnotationFilter& filter,
                                             const std::vector<std::string>& hidden) {
    std::vector<AnnotationRef> found;
    SearchRange(list, filter, Shown(list, hidden), 0, list.Size(), found);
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
    const std::vector<std::vector<bool>> shown = Shown(*m_list, m_hidden);
    const uint64_t n = m_list->Size();
    std::vector<AnnotationRef> found;
    for (uint64_t i = 0; i < n && !m_cancel.load(); i += kChunk) {
        const uint64_t to = std::min(n, i + kChunk);
        SearchRange(*m_list, m_filter, shown, i, to, found);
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
