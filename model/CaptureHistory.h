// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The captures an analyzer published, oldest first, kept within a memory budget so that a
// glitch seen a moment ago can be looked at again. The history holds references to the shared
// captures, never copies of them, and its budget counts only the words that it alone keeps
// alive: a capture that a document shows, a decoder decodes or the engine still publishes costs
// it nothing while someone else holds it, and counts again once they let go. When the captures
// counted would pass the budget, the oldest counted ones that are not pinned go first; those
// held elsewhere stay listed, since dropping them would free nothing. The newest capture is
// always kept, even alone above the budget, and pinned ones are never dropped. Ids rise with
// the entries, so an entry is found by halving. Any thread; one lock guards everything, and it
// is never held across a copy of a capture's words or the freeing of one.
//
// Who else holds a capture is read from its reference count, under the lock, for the entries
// that may be shared: those added while someone else held them and those the history handed
// out. Only the history hands out its captures, so one that it alone held stays so until it
// does. A reference let go elsewhere is seen at the next Add or Trim, or by Held.

#include "model/Capture.h"
#include "model/CaptureView.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct HistoryEntry {
    uint64_t id = 0;     // rises with every capture added, never reused
    uint64_t serial = 0; // the capture's own serial (see CCapture)
    int32_t number = 0;  // the analyzer's capture number
    int32_t samples = 0;
    int32_t bitsPerSample = 0;
    int32_t triggerIndex = 0;
    std::chrono::system_clock::time_point arrived;
    bool pinned = false;
    CapturePtr capture; // never null in an entry of the history

    // The capture as a document takes it; valid while this entry (or a copy) lives.
    CaptureView View() const;
};

class CCaptureHistory {
public:
    static constexpr size_t kDefaultBudget = size_t{512} << 20;

    explicit CCaptureHistory(size_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}

    // Keeps a reference to the capture, after making room by the budget's rule: no copy. Its
    // id (the newest entry's when that holds the same capture already), or 0 for a null
    // capture or when the entry could not be had for memory (the history then holds what it
    // held, less whatever was dropped to make room).
    uint64_t Add(CapturePtr capture);
    // Copies a capture that has no shared object (a test's, one read from elsewhere) into one,
    // and adds that.
    uint64_t Add(const CaptureView& capture,
                 std::chrono::system_clock::time_point arrived = std::chrono::system_clock::now());

    std::vector<HistoryEntry> Entries() const;
    std::optional<HistoryEntry> Find(uint64_t id) const;
    // Position of id among the entries (0 = oldest), or -1 when it is not held.
    int32_t IndexOf(uint64_t id) const;
    // The entry at index (0 = oldest), or nothing.
    std::optional<HistoryEntry> At(size_t index) const;
    // Position of the newest entry of the capture with that serial, or -1.
    int32_t IndexOfSerial(uint64_t serial) const;
    // The entries added after the one with id after (all of them for 0), oldest first: what
    // a list of the entries lacks since it last looked.
    std::vector<HistoryEntry> EntriesAfter(uint64_t after) const;
    // How many entries were dropped so far. The ids dropped after the first seen of them go
    // into ids, in the order they went, when the history still remembers them all (the last
    // kDropMemory); false when it does not, and the list must be read anew.
    static constexpr size_t kDropMemory = 4096;
    uint64_t Drops() const;
    bool DroppedSince(uint64_t seen, std::vector<uint64_t>& ids) const;
    size_t Count() const;
    // The id of the newest capture, 0 when none is held.
    uint64_t NewestId() const;
    // False when id is not held.
    bool SetPinned(uint64_t id, bool pinned);
    // A smaller budget drops what no longer fits at once.
    void SetBudget(size_t bytes);
    size_t Budget() const;
    // Bytes of the captures that only the history keeps alive: what its budget counts.
    size_t Held() const;
    // Counts again the captures that others have let go of since the history last looked, and
    // drops what then passes the budget (the newest kept). For whoever knows that a document
    // or a decoder just let go of one; costs the entries that may be shared, not the history's
    // length.
    void Trim();

private:
    struct Slot {
        HistoryEntry entry;
        bool counted = false; // its bytes are in m_held: nobody else held it when last looked
        bool watched = false; // its id is in m_watch
    };
    using Slots = std::deque<Slot>;

    // Whether the capture has a holder beside this history's entry.
    static bool HeldElsewhere(const Slot& slot);
    // The slot handed out may be held elsewhere from now on.
    void Watch(Slot& slot) const;
    // Counts the watched slots that only the history holds now, and stops counting those
    // held elsewhere.
    void Recount() const;
    // Drops the oldest counted unpinned entries until room more bytes fit or none is left to
    // drop; keepNewest spares the newest. The captures dropped go into gone, to be let go of
    // once the lock is released.
    void DropFor(size_t room, bool keepNewest, std::vector<CapturePtr>& gone);

    mutable std::mutex m_lock;
    // guarded by m_lock. Whether a slot is counted changes in const readers too: handing an
    // entry out is what may make it shared.
    mutable Slots m_entries;
    mutable std::vector<uint64_t> m_watch; // ids of the slots that may be shared; m_lock
    size_t m_budget;                       // guarded by m_lock
    mutable size_t m_held = 0;             // guarded by m_lock
    uint64_t m_lastId = 0;                 // guarded by m_lock
    uint64_t m_drops = 0;                  // guarded by m_lock
    std::deque<uint64_t> m_dropped;        // the ids of the last drops; guarded by m_lock
};
