// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Capture.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Owns a capture's bytes together with its header and passes them to the release callback on
// destruction. The extent is the geometry's bits rounded up to bytes, with negative counts taken
// as 0 and the allocation as the limit: 11 samples of 12 bits need 17 bytes. CopyOf builds a
// capture from a borrowed view, View lends one out, and Published uses CopyOf on what the source
// shows.
size_t Extent(const CCapture::Header& h, size_t allocated) {
    const size_t need =
        (size_t(std::max(h.samples, 0)) * size_t(std::max(h.bitsPerSample, 0)) + 7) / 8;
    return std::min(need, allocated);
}

} // namespace

CCapture::CCapture(const Header& header, std::unique_ptr<uint8_t[]> data, size_t allocated,
                   Release release)
    : m_header(header), m_data(std::move(data)), m_allocated(m_data ? allocated : 0),
      m_bytes(Extent(header, m_allocated)), m_release(std::move(release)) {}

CCapture::~CCapture() {
    // The callback gets the allocated size, not the extent. Without a callback the unique_ptr
    // frees the bytes itself.
    if (m_release && m_data)
        m_release(std::move(m_data), m_allocated);
}

CapturePtr CCapture::CopyOf(const CaptureView& view, uint64_t serial, Arrival arrived) {
    Header h;
    h.serial = serial;
    h.number = view.number;
    h.samples = view.samples;
    h.bitsPerSample = view.bitsPerSample;
    h.triggerIndex = view.triggerIndex;
    h.arrived = arrived;
    const size_t bytes = view.data != nullptr ? view.bytes : 0;
    try {
        // An empty view still allocates one byte, but is recorded with size 0.
        auto data = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(bytes, 1));
        if (bytes > 0)
            std::memcpy(data.get(), view.data, bytes);
        return std::make_shared<const CCapture>(h, std::move(data), bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CaptureView CCapture::View() const {
    CaptureView v;
    v.data = m_bytes > 0 ? m_data.get() : nullptr;
    v.bytes = m_bytes;
    v.samples = m_header.samples;
    v.bitsPerSample = m_header.bitsPerSample;
    v.triggerIndex = m_header.triggerIndex;
    v.number = m_header.number;
    return v;
}

uint64_t ICaptureSource::PublishedSerial() const {
    // Going through uint32_t stops sign extension: number -1 becomes 4294967295.
    return uint64_t(uint32_t(PublishedNumber()));
}

CapturePtr ICaptureSource::Published() const {
    CapturePtr copy;
    const uint64_t serial = PublishedSerial();
    WithPublished([&](const CaptureView& v) { copy = CCapture::CopyOf(v, serial); });
    return copy;
}
