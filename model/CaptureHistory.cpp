// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/CaptureHistory.h"

#include <algorithm>
#include <new>

CaptureView HistoryEntry::View() const {
    return capture ? capture->View() : CaptureView{};
}

uint64_t CCaptureHistory::Add(const CaptureView& capture,
                              std::chrono::system_clock::time_point arrived) {
    // Copied before the lock is taken: the history's readers never wait for a copy.
    return Add(CCapture::CopyOf(capture, 0, arrived));
}

uint64_t CCaptureHistory::Add(CapturePtr capture) {
    if (!capture)
        return 0;
    const size_t size = capture->Bytes();
    std::lock_guard<std::mutex> hold(m_lock);
    // Room first. The one about to be added becomes the newest: the one that is newest now
    // may go.
    DropFor(size, false);
    HistoryEntry entry;
    entry.serial = capture->Serial();
    entry.number = capture->Number();
    entry.samples = capture->Samples();
    entry.bitsPerSample = capture->BitsPerSample();
    entry.triggerIndex = capture->TriggerIndex();
    entry.arrived = capture->Arrived();
    entry.capture = std::move(capture);
    try {
        m_entries.push_back(std::move(entry)); // before anything else changed
    } catch (const std::bad_alloc&) {
        return 0;
    }
    HistoryEntry& added = m_entries.back();
    added.id = ++m_lastId;
    m_held += size;
    return added.id;
}

void CCaptureHistory::DropFor(size_t room, bool keepNewest) {
    auto it = m_entries.begin();
    while (m_held + room > m_budget && it != m_entries.end()) {
        if (it->pinned || (keepNewest && std::next(it) == m_entries.end())) {
            ++it;
            continue;
        }
        m_held -= it->capture ? it->capture->Bytes() : 0;
        ++m_drops;
        m_dropped.push_back(it->id);
        if (m_dropped.size() > kDropMemory) {
            m_dropped.pop_front();
        }
        it = m_entries.erase(it);
    }
}

std::vector<HistoryEntry> CCaptureHistory::Entries() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::vector<HistoryEntry>(m_entries.begin(), m_entries.end());
}

namespace {

template <class Entries> auto FirstAtOrAfter(Entries& entries, uint64_t id) {
    return std::lower_bound(entries.begin(), entries.end(), id,
                            [](const HistoryEntry& e, uint64_t x) { return e.id < x; });
}

} // namespace

std::optional<HistoryEntry> CCaptureHistory::Find(uint64_t id) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = FirstAtOrAfter(m_entries, id);
    if (it != m_entries.end() && it->id == id) {
        return *it;
    }
    return std::nullopt;
}

int32_t CCaptureHistory::IndexOf(uint64_t id) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = FirstAtOrAfter(m_entries, id);
    return it != m_entries.end() && it->id == id ? static_cast<int32_t>(it - m_entries.begin())
                                                 : -1;
}

std::optional<HistoryEntry> CCaptureHistory::At(size_t index) const {
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= m_entries.size()) {
        return std::nullopt;
    }
    return m_entries[index];
}

int32_t CCaptureHistory::IndexOfSerial(uint64_t serial) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t k = m_entries.size(); k-- > 0;) {
        if (m_entries[k].serial == serial) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

std::vector<HistoryEntry> CCaptureHistory::EntriesAfter(uint64_t after) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::vector<HistoryEntry>(FirstAtOrAfter(m_entries, after + 1), m_entries.end());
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
    return m_entries.empty() ? 0 : m_entries.back().id;
}

bool CCaptureHistory::SetPinned(uint64_t id, bool pinned) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (HistoryEntry& e : m_entries) {
        if (e.id == id) {
            e.pinned = pinned;
            if (!pinned) {
                DropFor(0, true);
            }
            return true;
        }
    }
    return false;
}

void CCaptureHistory::SetBudget(size_t bytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_budget = bytes;
    DropFor(0, true);
}

size_t CCaptureHistory::Budget() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_budget;
}

size_t CCaptureHistory::Held() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_held;
}
