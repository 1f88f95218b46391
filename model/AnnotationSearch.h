// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The annotations of a document's decoders as one list, and a search of that list by text and
// class on a thread of its own. The list reads the rows where the decoders left them: it holds
// the tracks by reference and keeps no copy of an annotation, so that two million of them cost
// a few numbers per row. A row of the list is (row of a track, index in that row), in the
// order of the tracks, their rows, then the annotations' starts.
// The list is read-only once made: any thread. A search's results are taken on any thread
// while it runs; it is destroyed by the thread that made it, which waits for the chunk in hand.

#include "model/AnnotationFilter.h"
#include "model/AnnotationTrack.h"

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
    uint64_t Size() const { return m_before.empty() ? 0 : m_before.back(); }
    // The i-th annotation of the list, i < Size().
    AnnotationRef At(uint64_t i) const;
    const TrackAnnotation& Get(AnnotationRef r) const { return m_rows[r.row]->At(r.index); }

    // Every "decoder: class" the rows can hold, each once, in the rows' order.
    std::vector<std::string> ClassNames() const;

private:
    Tracks m_tracks;
    std::vector<const CAnnotationRow*> m_rows;
    std::vector<size_t> m_trackOf;
    std::vector<uint64_t> m_before; // annotations in the rows before each, and all of them last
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
