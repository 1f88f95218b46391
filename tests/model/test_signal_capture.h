// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A capture buffer the tests own: 32-bit words laid out little-endian as the analyzer sends
// them, optionally at an odd address so no test leans on alignment.

#include "model/CaptureView.h"
#include "model/Signal.h"

#include <cstdint>
#include <string>
#include <vector>

class TestCapture {
public:
    explicit TestCapture(const std::vector<uint32_t>& words, int32_t bitsPerSample = 32,
                         size_t offset = 1)
        : m_bytes(offset + 4 * words.size() + 1) {
        for (size_t i = 0; i < words.size(); ++i) {
            for (size_t b = 0; b < 4; ++b) {
                m_bytes[offset + 4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
            }
        }
        m_buffer.data = m_bytes.data() + offset;
        m_buffer.bytes = 4 * words.size();
        m_buffer.samples = static_cast<int32_t>(words.size());
        m_buffer.bitsPerSample = bitsPerSample;
        m_buffer.triggerIndex = static_cast<int32_t>(words.size() / 2);
    }
    const CaptureView& buffer() const { return m_buffer; }

private:
    std::vector<uint8_t> m_bytes;
    CaptureView m_buffer;
};

inline std::vector<uint32_t> ValuesOf(const CSignal& s) {
    std::vector<uint32_t> values(static_cast<size_t>(s.Count()));
    s.Values().Read(0, s.Count(), values.data());
    return values;
}

inline std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}
