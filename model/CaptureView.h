// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A published capture as the signals see it: a read-only view of its bytes, valid only for the
// duration of the call that hands it over (the engine holds its lock meanwhile). The model
// reads captures through this and nothing else, so it never depends on the acquisition link.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct CaptureView {
    const uint8_t* data = nullptr; // the capture's bytes: little-endian sample words
    size_t bytes = 0;              // bytes readable at data; readers never go past them
    int32_t samples = 0;           // number of samples in the capture
    int32_t bitsPerSample = 0;     // width of one sample in bits
    int32_t triggerIndex = 0;      // sample index of the trigger point
    int32_t number = 0;            // the analyzer's capture number (0 to 65535)
};

class CCapture;

// Whatever publishes captures: the acquisition engine, or a test's stand-in. A reader is told
// through Listen that a capture was published, reads PublishedSerial without any lock and, when
// it changed, takes a reference to the capture through Published (or reads it through
// WithPublished, valid for the call).
class ICaptureSource {
public:
    virtual ~ICaptureSource() = default;
    virtual int32_t PublishedNumber() const = 0;
    virtual void WithPublished(const std::function<void(const CaptureView&)>& reader) const = 0;
    // Identifies the published capture, without any lock: rises with every publication, 0
    // before the first. A source without serials of its own counts by its capture number.
    virtual uint64_t PublishedSerial() const;
    // The published capture, shared; null before the first or, for a source that holds no
    // capture object and must copy one, when the memory cannot be had.
    virtual std::shared_ptr<const CCapture> Published() const;
    // listener is called on the publisher's thread right after each capture is published, with
    // no lock of the publisher held; it should only pass the news on. Returns a key for
    // Unlisten, after which the listener is never called again (a call in progress ends first).
    virtual uint64_t Listen(std::function<void()> listener) const = 0;
    virtual void Unlisten(uint64_t key) const = 0;
};

// The listeners of a capture source. Any thread.
class CaptureListeners {
public:
    uint64_t Add(std::function<void()> listener) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_listeners.emplace_back(++m_lastKey, std::move(listener));
        return m_lastKey;
    }
    // Waits for a Notify in progress, so the listener may go as soon as this returns.
    void Remove(uint64_t key) {
        std::lock_guard<std::mutex> hold(m_lock);
        std::erase_if(m_listeners, [key](const auto& l) { return l.first == key; });
    }
    void Notify() {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& l : m_listeners) {
            l.second();
        }
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<uint64_t, std::function<void()>>> m_listeners; // guarded by m_lock
    uint64_t m_lastKey = 0;                                              // guarded by m_lock
};
