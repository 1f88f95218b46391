// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/CaptureEmitter.h"

#include <cstring>
#include <utility>

// Cuts a simulated capture of 2^(b6 + b7) bytes into fixed-size datagrams and hands them to a
// sink, disturbing the delivery with configured probabilities. A capture smaller than one payload
// still takes one chunk. Emit builds the chunks in order and may hold one back to swap it with its
// successor; Deliver then may drop, shorten or repeat a datagram, or add unrelated ones. The
// random choices share one generator seeded at construction, so the order of the draws is part of
// a repeatable run.
uint64_t SimChunkCount(int b6, int b7) {
    uint64_t bytes = uint64_t(1) << (b6 + b7);
    uint64_t chunks = bytes / kSimPayloadBytes;
    return chunks == 0 ? 1 : chunks;
}

CaptureEmitter::CaptureEmitter(const SimOptions& options, SimPattern pattern, uint32_t seed)
    : m_options(options), m_pattern(pattern), m_random(seed), m_current(kSimDatagramBytes),
      m_held(kSimDatagramBytes), m_extra(kSimDatagramBytes) {}

bool CaptureEmitter::Draw(double probability) {
    if (probability <= 0)
        return false;
    if (probability >= 1)
        return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < probability;
}

// Number and chunk go out high byte first: chunk 258 becomes the bytes 1 and 2, which Deliver
// joins again as (1 << 8) | 2.
static void PutHeader(uint8_t kind, uint16_t number, uint16_t chunk, int b6, int b7, uint8_t* out) {
    out[0] = kind;
    out[1] = 0;
    out[2] = uint8_t(number >> 8);
    out[3] = uint8_t(number);
    out[4] = uint8_t(chunk >> 8);
    out[5] = uint8_t(chunk);
    out[6] = uint8_t(b6);
    out[7] = uint8_t(b7);
}

void CaptureEmitter::BuildChunk(uint16_t number, uint64_t chunk, uint8_t* out) {
    const int b6 = m_options.b6, b7 = m_options.b7;
    PutHeader(chunk == 0 ? kSimKindFirst : kSimKindContinuation, number, uint16_t(chunk), b6, b7,
              out);
    uint64_t bytes = uint64_t(1) << (b6 + b7);
    uint64_t offset = chunk * kSimPayloadBytes;
    size_t carried = bytes < kSimPayloadBytes ? size_t(bytes) : kSimPayloadBytes;
    FillSimBytes(m_pattern, number, b6, offset, out + kSimHeaderBytes, carried);
    // The buffers are reused from chunk to chunk, so without this the tail of a small capture
    // would show bytes of an earlier one.
    std::memset(out + kSimHeaderBytes + carried, 0, kSimPayloadBytes - carried);
}

void CaptureEmitter::Garbage(uint8_t kind, uint16_t number, uint16_t chunk, uint8_t* out) {
    PutHeader(kind, number, chunk, m_options.b6, m_options.b7, out);
    for (size_t i = kSimHeaderBytes; i < kSimDatagramBytes; ++i)
        out[i] = uint8_t(m_random());
}

void CaptureEmitter::Deliver(const uint8_t* datagram, uint16_t number, const Sink& sink) {
    // Taken from the datagram itself, because a held one is delivered during a later chunk's turn.
    const uint16_t chunk = uint16_t((datagram[4] << 8) | datagram[5]);
    // Every switch is drawn for every datagram, so one switch does not shift the random
    // sequence of the others.
    const bool lose = Draw(m_options.loss);
    const bool truncate = Draw(m_options.shortDatagram);
    const bool twice = Draw(m_options.duplicate);
    const bool foreign = Draw(m_options.foreignNumber);
    const bool stranger = Draw(m_options.secondSender);

    // Loss also suppresses the duplicate, but the two kinds of added datagram below are still
    // sent.
    if (!lose) {
        size_t size = truncate ? kSimShortBytes : kSimDatagramBytes;
        sink(datagram, size, false);
        if (twice)
            sink(datagram, size, false);
    }
    // The cast wraps, so capture 0 is preceded by number 65535.
    if (foreign) {
        // A late continuation of the previous capture, as a slow network would deliver it.
        Garbage(kSimKindContinuation, uint16_t(number - 1), chunk, m_extra.data());
        sink(m_extra.data(), kSimDatagramBytes, false);
    }
    if (stranger) {
        // Looks like ours in every header field: only its sender tells it apart.
        Garbage(datagram[0], number, chunk, m_extra.data());
        sink(m_extra.data(), kSimDatagramBytes, true);
    }
}

bool CaptureEmitter::Emit(uint16_t number, const Sink& sink, const KeepGoing& keepGoing) {
    const uint64_t chunks = SimChunkCount(m_options.b6, m_options.b7);
    bool holding = false;
    for (uint64_t chunk = 0; chunk < chunks; ++chunk) {
        // Stopping here also abandons a chunk being held back.
        if (!keepGoing())
            return false;
        BuildChunk(number, chunk, m_current.data());
        const bool swap = Draw(m_options.reorder);
        // Holding chunk 0 makes the order 1, 0, 2. The last chunk is never held, as no successor
        // would release it, and only one is held at a time because there is one spare buffer.
        if (!holding && swap && chunk + 1 < chunks) {
            std::swap(m_current, m_held);
            holding = true;
            continue;
        }
        Deliver(m_current.data(), number, sink);
        if (holding) {
            Deliver(m_held.data(), number, sink);
            holding = false;
        }
    }
    return true;
}
