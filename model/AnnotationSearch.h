// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The annotations of a document's decoders as one list, and a search of that list by text and
// class on a thread of its own. The list reads the rows where the decoders left them: it holds
// the tracks by reference and keeps no copy of an annotation, nor any index of its own, so that
// two million of them cost a few numbers per row. A row of the list is (row of a track, index
// in that row), in time order across every row: by start, then by the rows' order (the tracks',
// then their rows'), then within the row. Its place in that order is found from the rows' starts
// alone, by searching for the sample where it falls.
// The list is read-only once made: any thread. A search's results are taken on any thread
// while it runs; it is destroyed by the thread that made it, which waits for the chunk in hand.

#include "model/AnnotationFilter.h"
#include "model/AnnotationTrack.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct AnnotationRef {
    uint32_t row = 0;   // index into CAnnotationList::Rows()
    uint32_t index = 0; // into that row
    friend bool operator==(const AnnotationRef&, const AnnotationRef&) = default;
};

class CAnnotationList {
public:
    using Tracks = std::vector<std::shared_ptr<const AnnotationTrack>>;
    explicit CAnnotationList(Tracks tracks);

    const Tracks& Source() const { return m_tracks; }
    // Every row of every track, in order.
    const std::vector<const CAnnotationRow*>& Rows() const { return m_rows; }
    // The track each row belongs to.
    size_t TrackOf(uint32_t row) const { return m_trackOf[row]; }
    uint64_t Size() const { return m_size; }
    // The i-th annotation of the list, i < Size(): a few searches of each row.
    AnnotationRef At(uint64_t i) const;
    const TrackAnnotation& Get(AnnotationRef r) const { return m_rows[r.row]->At(r.index); }
    // How many annotations of the list start before sample s: where the first that starts at
    // or after s lies.
    uint64_t CountBefore(uint64_t s) const;
    // For each row, how many of its annotations come before position i (i <= Size()).
    std::vector<uint32_t> CursorAt(uint64_t i) const;
    // The annotation at the place cursor stands for, which it then passes: the next in the
    // list's order. Only while some row has more.
    AnnotationRef Next(std::vector<uint32_t>& cursor) const;
    // Calls each(ref) for the annotations at positions from..to - 1, in order.
    template <class Each> void Walk(uint64_t from, uint64_t to, Each&& each) const {
        to = std::min(to, m_size);
        if (from >= to) {
            return;
        }
        std::vector<uint32_t> cursor = CursorAt(from);
        for (uint64_t i = from; i < to; ++i) {
            each(Next(cursor));
        }
    }

    // Every "decoder: class" the rows can hold, each once, in the rows' order.
    std::vector<std::string> ClassNames() const;

private:
    Tracks m_tracks;
    std::vector<const CAnnotationRow*> m_rows;
    std::vector<size_t> m_trackOf;
    uint64_t m_size = 0;
    uint64_t m_lastStart = 0; // the latest start of any annotation
};

// "decoder: class", as the class list shows a class.
std::string ClassName(const CAnnotationRow& row, int32_t annClass);

class CAnnotationSearch {
public:
    // Starts searching list for the annotations that filter matches and whose class name is
    // not in hidden. more() is called on the search's thread after each chunk that found
    // something and once at the end; it should only pass the news on.
    CAnnotationSearch(std::shared_ptr<const CAnnotationList> list, CAnnotationFilter filter,
                      std::vector<std::string> hidden, std::function<void()> more);
    ~CAnnotationSearch();
    CAnnotationSearch(const CAnnotationSearch&) = delete;
    CAnnotationSearch& operator=(const CAnnotationSearch&) = delete;

    // Appends the matches found since the last call to into, in the list's order; true once
    // the search has ended and everything was taken.
    bool Take(std::vector<AnnotationRef>& into);
    // How many annotations were looked at, of the list's Size().
    uint64_t Looked() const { return m_looked.load(); }

    // Annotations looked at between two hand-overs.
    static constexpr uint64_t kChunk = 16384;

private:
    void Run();

    std::shared_ptr<const CAnnotationList> m_list;
    CAnnotationFilter m_filter;
    std::vector<std::string> m_hidden;
    std::function<void()> m_more;
    std::atomic<bool> m_cancel{false};
    std::atomic<uint64_t> m_looked{0};
    std::mutex m_lock;
    std::vector<AnnotationRef> m_found; // guarded by m_lock
    bool m_done = false;                // guarded by m_lock
    std::thread m_thread;               // last: starts once everything it reads exists
};

// The matches of the filter and class list in one pass on the caller's thread, as the search
// finds them.
std::vector<AnnotationRef> SearchAnnotations(const CAnnotationList& list,
                                             const CAnnotationFilter& filter,
                                             const std::vector<std::string>& hidden);
