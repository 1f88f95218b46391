// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/CaptureHistory.h"

#include <algorithm>
#include <new>

CaptureView HistoryEntry::View() const {
    return capture ? capture->View() : CaptureView{};
}

namespace {

template <class Slots> auto FirstAtOrAfter(Slots& slots, uint64_t id) {
    return std::lower_bound(slots.begin(), slots.end(), id,
                            [](const auto& s, uint64_t x) { return s.entry.id < x; });
}

size_t BytesOf(const HistoryEntry& e) {
    return e.capture ? e.capture->Bytes() : 0;
}

} // namespace

bool CCaptureHistory::HeldElsewhere(const Slot& slot) {
    // Under the lock a count of one cannot rise: only the history hands this reference out.
    return slot.entry.capture.use_count() > 1;
}

void CCaptureHistory::Watch(Slot& slot) const {
    if (slot.watched) {
        return;
    }
    try {
        m_watch.push_back(slot.entry.id);
        slot.watched = true;
    } catch (const std::bad_alloc&) {
        // Left counted: the budget then errs on the side of dropping, never of growing.
    }
}

void CCaptureHistory::Recount() const {
    std::erase_if(m_watch, [this](uint64_t id) {
        const auto it = FirstAtOrAfter(m_entries, id);
        if (it == m_entries.end() || it->entry.id != id) {
            return true; // dropped meanwhile
        }
        Slot& slot = *it;
        const bool elsewhere = HeldElsewhere(slot);
        if (elsewhere == slot.counted) {
            slot.counted = !elsewhere;
            const size_t bytes = BytesOf(slot.entry);
            m_held = elsewhere ? m_held - bytes : m_held + bytes;
        }
        slot.watched = elsewhere;
        return !elsewhere;
    });
}

uint64_t CCaptureHistory::Add(const CaptureView& capture,
                              std::chrono::system_clock::time_point arrived) {
    // Copied before the lock is taken: the history's readers never wait for a copy.
    return Add(CCapture::CopyOf(capture, 0, arrived));
}

uint64_t CCaptureHistory::Add(CapturePtr capture) {
    if (!capture)
        return 0;
    std::vector<CapturePtr> gone; // let go of once the lock is released
    std::lock_guard<std::mutex> hold(m_lock);
    // Held once: a second entry of the same object would count as a holder of the first, and
    // neither would ever count against the budget.
    if (!m_entries.empty() && m_entries.back().entry.capture == capture) {
        return m_entries.back().entry.id;
    }
    Slot slot;
    HistoryEntry& entry = slot.entry;
    entry.serial = capture->Serial();
    entry.number = capture->Number();
    entry.samples = capture->Samples();
    entry.bitsPerSample = capture->BitsPerSample();
    entry.triggerIndex = capture->TriggerIndex();
    entry.arrived = capture->Arrived();
    entry.capture = std::move(capture);
    const bool elsewhere = HeldElsewhere(slot);
    const size_t size = BytesOf(entry);
    Recount();
    try {
        // Room first. The one about to be added becomes the newest: the one that is newest
        // now may go.
        DropFor(elsewhere ? 0 : size, false, gone);
        m_entries.push_back(std::move(slot)); // before anything else changed
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Slot& added = m_entries.back();
    added.entry.id = ++m_lastId;
    if (elsewhere) {
        Watch(added);
    }
    if (!added.watched) { // nobody else holds it, or no room to watch it
        added.counted = true;
        m_held += size;
    }
    return added.entry.id;
}

void CCaptureHistory::DropFor(size_t room, bool keepNewest, std::vector<CapturePtr>& gone) {
    auto it = m_entries.begin();
    while (m_held + room > m_budget && it != m_entries.end()) {
        // Dropping a capture someone else holds would free nothing.
        if (it->entry.pinned || !it->counted || (keepNewest && std::next(it) == m_entries.end())) {
            ++it;
            continue;
        }
        m_held -= BytesOf(it->entry);
        ++m_drops;
        m_dropped.push_back(it->entry.id);
        if (m_dropped.size() > kDropMemory) {
            m_dropped.pop_front();
        }
        try {
            gone.push_back(std::move(it->entry.capture));
        } catch (const std::bad_alloc&) {
            // Left in the entry, and let go of under the lock.
        }
        it = m_entries.erase(it);
    }
}

void CCaptureHistory::Trim() {
    std::vector<CapturePtr> gone; // let go of once the lock is released
    std::lock_guard<std::mutex> hold(m_lock);
    Recount();
    DropFor(0, true, gone);
}

std::vector<HistoryEntry> CCaptureHistory::Entries() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<HistoryEntry> out;
    out.reserve(m_entries.size());
    for (Slot& s : m_entries) {
        Watch(s);
        out.push_back(s.entry);
    }
    return out;
}

std::optional<HistoryEntry> CCaptureHistory::Find(uint64_t id) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = FirstAtOrAfter(m_entries, id);
    if (it != m_entries.end() && it->entry.id == id) {
        Watch(*it);
        return it->entry;
    }
    return std::nullopt;
}

int32_t CCaptureHistory::IndexOf(uint64_t id) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = FirstAtOrAfter(m_entries, id);
    return it != m_entries.end() && it->entry.id == id
               ? static_cast<int32_t>(it - m_entries.begin())
               : -1;
}

std::optional<HistoryEntry> CCaptureHistory::At(size_t index) const {
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= m_entries.size()) {
        return std::nullopt;
    }
    Watch(m_entries[index]);
    return m_entries[index].entry;
}

int32_t CCaptureHistory::IndexOfSerial(uint64_t serial) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t k = m_entries.size(); k-- > 0;) {
        if (m_entries[k].entry.serial == serial) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

std::vector<HistoryEntry> CCaptureHistory::EntriesAfter(uint64_t after) const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<HistoryEntry> out;
    for (auto it = FirstAtOrAfter(m_entries, after + 1); it != m_entries.end(); ++it) {
        Watch(*it);
        out.push_back(it->entry);
    }
    return out;
}

uint64_t CCaptureHistory::Drops() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_drops;
}

bool CCaptureHistory::DroppedSince(uint64_t seen, std::vector<uint64_t>& ids) const {
    std::lock_guard<std::mutex> hold(m_lock);
    ids.clear();
    if (seen > m_drops || m_drops - seen > m_dropped.size()) {
        return false;
    }
    ids.assign(m_dropped.end() - static_cast<std::ptrdiff_t>(m_drops - seen), m_dropped.end());
    return true;
}

size_t CCaptureHistory::Count() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries.size();
}

uint64_t CCaptureHistory::NewestId() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries.empty() ? 0 : m_entries.back().entry.id;
}

bool CCaptureHistory::SetPinned(uint64_t id, bool pinned) {
    std::vector<CapturePtr> gone; // let go of once the lock is released
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = FirstAtOrAfter(m_entries, id);
    if (it == m_entries.end() || it->entry.id != id) {
        return false;
    }
    it->entry.pinned = pinned;
    if (!pinned) {
        Recount();
        DropFor(0, true, gone);
    }
    return true;
}

void CCaptureHistory::SetBudget(size_t bytes) {
    std::vector<CapturePtr> gone; // let go of once the lock is released
    std::lock_guard<std::mutex> hold(m_lock);
    m_budget = bytes;
    Recount();
    DropFor(0, true, gone);
}

size_t CCaptureHistory::Budget() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_budget;
}

size_t CCaptureHistory::Held() const {
    std::lock_guard<std::mutex> hold(m_lock);
    Recount();
    return m_held;
}
