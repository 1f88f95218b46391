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
        it = m_entries.erase(it);
    }
}

std::vector<HistoryEntry> CCaptureHistory::Entries() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::vector<HistoryEntry>(m_entries.begin(), m_entries.end());
}

std::optional<HistoryEntry> CCaptureHistory::Find(uint64_t id) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const HistoryEntry& e : m_entries) {
        if (e.id == id) {
            return e;
        }
    }
    return std::nullopt;
}

int32_t CCaptureHistory::IndexOf(uint64_t id) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t k = 0; k < m_entries.size(); ++k) {
        if (m_entries[k].id == id) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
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
