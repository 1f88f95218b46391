// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reassembly of one capture from the analyzer's 1032-byte datagrams, without any socket:
// the capture worker feeds it every datagram that came from the analyzer, the tests and the
// fuzzer feed it byte sequences. It fills a CaptureBuffer it does not own (the engine's back
// buffer) and says when the capture in it is complete. One thread at a time; no lock.
//
// A capture is complete when every one of its chunks has arrived once, counted by a bitmap
// per capture: a duplicate, a continuation of another capture number or geometry, a chunk
// index beyond the capture, or a continuation before any first datagram never counts and is
// never copied, so a complete capture holds only bytes of its own datagrams.

#include "link/CaptureBuffer.h"
#include "link/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capture {
using wire::kChunkBytes;
using wire::kDatagramBytes;
using wire::kHeaderBytes;
using wire::kKindContinuation;
using wire::kKindFirst;
// The largest capture accepted; a first datagram asking for more is dropped unallocated.
constexpr uint64_t kMaxCaptureBytes = 256ull << 20;
// Chunk indices are 16 bits wide: a capture of more chunks could never be completed, so its
// first datagram is dropped as well (this bounds real captures at 64 MiB).
constexpr uint32_t kMaxChunks = 65536;

// The geometry a datagram's header carries. `valid` is false when the capture would hold no
// chunk or is too large; `tooLarge` when it would exceed kMaxCaptureBytes or kMaxChunks, or
// have a sample width that does not fit bitsPerSample.
struct Geometry {
    uint8_t b6 = 0, b7 = 0; // exponents, already taken modulo 32
    int32_t bitsPerSample = 0;
    int32_t samples = 0;
    uint32_t chunks = 0;
    bool valid = false;
    bool tooLarge = false;
};
Geometry DecodeGeometry(uint8_t b6, uint8_t b7);

struct Header {
    uint8_t kind = 0;
    uint16_t number = 0;
    uint16_t index = 0;
    Geometry geometry;
};
// Needs at least kHeaderBytes.
Header DecodeHeader(const uint8_t* datagram);
} // namespace capture

class CCaptureAssembler {
public:
    enum class Verdict {
        Stored,        // a new chunk of the current capture was copied; not complete yet
        Completed,     // the fill now holds a complete capture; see TriggerIndex()
        ForeignNumber, // a continuation of another capture number than the current one
        TooLarge,      // a first datagram of a capture larger than the receiver takes, or whose
                       // memory could not be had; nothing changed
        Dropped,       // anything else: short, unknown kind, no chunk, duplicate, stray
    };

    explicit CCaptureAssembler(CaptureBuffer& fill) : m_fill(fill) {}

    // Takes one received datagram (`length` bytes at `datagram`); bytes past the first
    // kDatagramBytes are ignored. Never reads outside [datagram, datagram + length). The fill
    // describes the capture (number, geometry, trigger index) from its first datagram on.
    Verdict Accept(const uint8_t* datagram, size_t length);

    // Forgets the capture in progress, e.g. after the fill's memory was exchanged for
    // another buffer. Continuations are then stray until the next first datagram.
    void Reset() { m_active = false; }

    // Whether a capture is in progress, and how many of its chunks have arrived.
    bool Active() const { return m_active; }
    uint32_t ChunksArrived() const { return m_arrived; }

private:
    Verdict StartCapture(const capture::Header& h, const uint8_t* payload);
    Verdict AddChunk(const capture::Header& h, const uint8_t* payload);
    Verdict Complete();

    CaptureBuffer& m_fill;
    std::vector<uint64_t> m_have; // one bit per chunk of the current capture; only grows
    uint16_t m_number = 0;
    uint8_t m_b6 = 0, m_b7 = 0;
    uint32_t m_chunks = 0;
    uint32_t m_arrived = 0;
    bool m_active = false;
};
