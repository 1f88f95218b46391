// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/CapturePool.h"

#include <algorithm>
#include <new>
#include <utility>

CCapturePool::CCapturePool() : m_shelf(std::make_shared<Shelf>()) {}

CCapturePool::~CCapturePool() = default;

CaptureBuffer CCapturePool::Take() {
    std::lock_guard<std::mutex> hold(m_shelf->lock);
    std::vector<CaptureBuffer>& kept = m_shelf->kept;
    if (kept.empty())
        return {};
    auto largest = std::max_element(kept.begin(), kept.end(),
                                    [](const auto& a, const auto& b) { return a.size < b.size; });
    CaptureBuffer taken = std::move(*largest);
    kept.erase(largest);
    return taken;
}

CapturePtr CCapturePool::Publish(CaptureBuffer& filled, uint64_t serial,
                                 CCapture::Arrival arrived) {
    CCapture::Header h;
    h.serial = serial;
    h.number = filled.number;
    h.samples = filled.samples;
    h.bitsPerSample = filled.bitsPerSample;
    h.triggerIndex = filled.triggerIndex;
    h.arrived = arrived;
    // The capture may outlive the pool: the shelf is reached through a weak reference.
    std::weak_ptr<Shelf> shelf = m_shelf;
    auto release = [shelf](std::unique_ptr<uint8_t[]> data, size_t allocated) {
        const std::shared_ptr<Shelf> s = shelf.lock();
        if (!s)
            return;
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->kept.size() >= kKept) {
            // Keep the largest: a smaller capture fits in it, not the other way round.
            auto smallest =
                std::min_element(s->kept.begin(), s->kept.end(),
                                 [](const auto& a, const auto& b) { return a.size < b.size; });
            if (size_t(smallest->size) >= allocated)
                return;
            s->kept.erase(smallest);
        }
        CaptureBuffer back;
        back.data = std::move(data);
        back.size = static_cast<int32_t>(allocated);
        try {
            s->kept.push_back(std::move(back));
        } catch (const std::bad_alloc&) {
            // Freed instead of kept.
        }
    };
    try {
        const size_t allocated = filled.data ? size_t(std::max(filled.size, 0)) : 0;
        CCapture::Release owned = release;
        // make_shared allocates before it constructs, and only the construction moves the
        // bytes: when the allocation fails, filled still holds them.
        auto published = std::make_shared<const CCapture>(h, std::move(filled.data), allocated,
                                                          std::move(owned));
        filled = CaptureBuffer{};
        return published;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

size_t CCapturePool::Kept() const {
    std::lock_guard<std::mutex> hold(m_shelf->lock);
    return m_shelf->kept.size();
}
