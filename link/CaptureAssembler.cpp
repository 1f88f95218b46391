// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/CaptureAssembler.h"

#include "platform/HotLoop.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

using namespace capture;

Geometry capture::DecodeGeometry(uint8_t b6, uint8_t b7) {
    Geometry g;
    g.b6 = b6 & 31;
    g.b7 = b7 & 31;
    // 2^(b6+b7) bytes with b6+b7 <= 62 fits 64 bits; everything is checked before it is
    // narrowed to the 32-bit fields of the capture.
    const unsigned log2Bytes = g.b6 + g.b7;
    const uint64_t bytes = uint64_t{1} << log2Bytes;
    const uint64_t chunks = bytes / kChunkBytes;
    const uint64_t bits = uint64_t{8} << g.b6;
    if (chunks == 0)
        return g;
    if (bytes > kMaxCaptureBytes || chunks > kMaxChunks ||
        bits > uint64_t(std::numeric_limits<int32_t>::max())) {
        g.tooLarge = true;
        return g;
    }
    g.bitsPerSample = int32_t(bits);
    g.samples = int32_t(uint64_t{1} << g.b7);
    g.chunks = uint32_t(chunks);
    g.valid = true;
    return g;
}

Header capture::DecodeHeader(const uint8_t* d) {
    Header h;
    h.kind = d[0];
    h.number = static_cast<uint16_t>((d[2] << 8) | d[3]);
    h.index = static_cast<uint16_t>((d[4] << 8) | d[5]);
    h.geometry = DecodeGeometry(d[6], d[7]);
    return h;
}

// The one copy a payload makes on its way into the capture, once per datagram at wire speed.
// Written as a plain loop so that g++ vectorises it, with an AVX2 clone beside the baseline;
// left to itself g++ turns a fixed 1 KiB copy into `rep movsq`, which is no vector copy.
KORVANE_AVX2_CLONE KORVANE_KEEP_LOOP static void CopyChunk(uint8_t* __restrict dst,
                                                           const uint8_t* __restrict src) {
    for (size_t i = 0; i < kChunkBytes; ++i)
        dst[i] = src[i];
}

CCaptureAssembler::Verdict CCaptureAssembler::Accept(const uint8_t* datagram, size_t length) {
    if (datagram == nullptr || length < kDatagramBytes)
        return Verdict::Dropped;
    const Header h = DecodeHeader(datagram);
    const uint8_t* payload = datagram + kHeaderBytes;
    switch (h.kind) {
    case kKindFirst:
        return StartCapture(h, payload);
    case kKindContinuation:
        return AddChunk(h, payload);
    default:
        // A kind the analyzer never sends says nothing about where its payload belongs;
        // copying it could only overwrite a chunk with foreign bytes.
        return Verdict::Dropped;
    }
}

CCaptureAssembler::Verdict CCaptureAssembler::StartCapture(const Header& h,
                                                           const uint8_t* payload) {
    const Geometry& g = h.geometry;
    // Either way the capture in progress, if any, goes on untouched.
    if (g.tooLarge)
        return Verdict::TooLarge;
    if (!g.valid)
        return Verdict::Dropped;
    const uint64_t bytes = uint64_t(g.chunks) * kChunkBytes; // <= kMaxCaptureBytes
    if (bytes > uint64_t(m_fill.size)) {
        // Allocate before releasing, so that a failed allocation leaves everything as it was.
        // The bytes are left uninitialised: no chunk is published before it has arrived.
        std::unique_ptr<uint8_t[]> grown;
        try {
            grown = std::make_unique_for_overwrite<uint8_t[]>(size_t(bytes));
        } catch (const std::bad_alloc&) {
            return Verdict::TooLarge;
        }
        m_fill.data = std::move(grown);
        m_fill.size = static_cast<int32_t>(bytes);
        m_active = false;
    }
    m_fill.samples = g.samples;
    m_fill.number = h.number;
    m_fill.bitsPerSample = g.bitsPerSample;
    m_fill.triggerIndex = g.samples / 2;

    const size_t words = (g.chunks + 63) / 64;
    if (m_have.size() < words)
        m_have.resize(words);
    std::memset(m_have.data(), 0, words * sizeof(uint64_t));
    m_number = h.number;
    m_b6 = g.b6;
    m_b7 = g.b7;
    m_chunks = g.chunks;
    m_active = true;

    // A first datagram is chunk 0, whatever its index field says.
    CopyChunk(m_fill.data.get(), payload);
    m_have[0] |= 1;
    m_arrived = 1;
    return m_arrived == m_chunks ? Complete() : Verdict::Stored;
}

CCaptureAssembler::Verdict CCaptureAssembler::AddChunk(const Header& h, const uint8_t* payload) {
    if (!m_active)
        return Verdict::Dropped; // stray: no capture in progress to belong to
    if (h.number != m_number)
        return Verdict::ForeignNumber;
    if (h.geometry.b6 != m_b6 || h.geometry.b7 != m_b7 || h.index >= m_chunks)
        return Verdict::Dropped;
    uint64_t& word = m_have[h.index / 64];
    const uint64_t bit = uint64_t{1} << (h.index % 64);
    if (word & bit)
        return Verdict::Dropped; // duplicate: the first copy of the chunk stays
    CopyChunk(m_fill.data.get() + size_t(h.index) * kChunkBytes, payload);
    word |= bit;
    ++m_arrived;
    return m_arrived == m_chunks ? Complete() : Verdict::Stored;
}

CCaptureAssembler::Verdict CCaptureAssembler::Complete() {
    m_active = false;
    return Verdict::Completed;
}
