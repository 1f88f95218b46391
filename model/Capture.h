// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One published capture, shared and never changed: the engine hands its filled buffer over to
// one of these and everyone who reads the capture (documents, the history, decoders, exports)
// holds a reference to it; nobody copies its words. The serial identifies it: the engine's
// count of its publications, rising and never reused, so a capture number that repeats or
// wraps is still a new capture. When the last reference goes, the bytes go back to whoever
// gave them (the engine's pool). Any thread: nothing in it changes after construction.

#include "model/CaptureView.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CCapture;
using CapturePtr = std::shared_ptr<const CCapture>;

class CCapture {
public:
    using Arrival = std::chrono::system_clock::time_point;
    // Takes back the bytes when the capture goes; allocated is what was allocated at data.
    using Release = std::function<void(std::unique_ptr<uint8_t[]> data, size_t allocated)>;

    struct Header {
        uint64_t serial = 0;
        int32_t number = 0;
        int32_t samples = 0;
        int32_t bitsPerSample = 0;
        int32_t triggerIndex = 0;
        Arrival arrived{};
    };

    CCapture(const Header& header, std::unique_ptr<uint8_t[]> data, size_t allocated,
             Release release = {});
    ~CCapture();
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

    // A capture of its own copy of view's bytes, for sources that hold no capture object
    // (a test's stand-in); null when the memory cannot be had.
    static CapturePtr CopyOf(const CaptureView& view, uint64_t serial,
                             Arrival arrived = std::chrono::system_clock::now());

    uint64_t Serial() const { return m_header.serial; }
    int32_t Number() const { return m_header.number; }
    int32_t Samples() const { return m_header.samples; }
    int32_t BitsPerSample() const { return m_header.bitsPerSample; }
    int32_t TriggerIndex() const { return m_header.triggerIndex; }
    Arrival Arrived() const { return m_header.arrived; }
    const uint8_t* Data() const { return m_data.get(); }
    // The capture's extent in bytes: what its geometry asks for, never more than was
    // allocated.
    size_t Bytes() const { return m_bytes; }
    // The capture as the signals read it; valid while this capture lives.
    CaptureView View() const;

private:
    const Header m_header;
    std::unique_ptr<uint8_t[]> m_data;
    const size_t m_allocated;
    const size_t m_bytes;
    const Release m_release;
};
