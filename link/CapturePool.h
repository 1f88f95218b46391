// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's buffers: a filled buffer becomes a shared, immutable capture on publication,
// and its memory comes back here when the last reference to it goes (a document, the history
// or a decoder may keep it long after), so that the next captures reuse it instead of asking
// the system again. A few buffers are kept, the largest first; the rest are freed. The worker
// takes and publishes; any thread may drop the last reference, also after the pool has gone.

#include "link/CaptureBuffer.h"
#include "model/Capture.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class CCapturePool {
public:
    static constexpr size_t kKept = 2;

    CCapturePool();
    ~CCapturePool();
    CCapturePool(const CCapturePool&) = delete;
    CCapturePool& operator=(const CCapturePool&) = delete;

    // A buffer that came back, the largest kept, with no capture in it; or an empty one when
    // none is kept (the assembler then allocates what the next capture needs).
    CaptureBuffer Take();
    // Hands the filled buffer over to a capture with this serial; filled is left empty. Null,
    // and filled untouched, when memory for the capture's bookkeeping cannot be had.
    CapturePtr Publish(CaptureBuffer& filled, uint64_t serial, CCapture::Arrival arrived);
    // Buffers kept for reuse.
    size_t Kept() const;

private:
    struct Shelf {
        mutable std::mutex lock;
        std::vector<CaptureBuffer> kept; // guarded by lock
    };
    std::shared_ptr<Shelf> m_shelf;
};
