// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cuts one capture into capture datagrams and applies the fault switches to them, handing
// each datagram to a sink (the socket layer). One emitter belongs to one thread: it keeps the
// random generator that makes the faults reproducible from the seed.

#include "link/Protocol.h"
#include "sim/SamplePattern.h"
#include "sim/SimAnalyzer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

inline constexpr size_t kSimHeaderBytes = wire::kHeaderBytes;
inline constexpr size_t kSimPayloadBytes = wire::kChunkBytes;
inline constexpr size_t kSimDatagramBytes = wire::kDatagramBytes;
inline constexpr size_t kSimShortBytes = 500; // what a "short datagram" fault sends
inline constexpr uint8_t kSimKindFirst = wire::kKindFirst;
inline constexpr uint8_t kSimKindContinuation = wire::kKindContinuation;

// Datagrams of a capture of 2^(b6+b7) bytes. A capture smaller than one payload still goes
// out as one first datagram (zero-padded), so that receivers meet that geometry too.
uint64_t SimChunkCount(int b6, int b7);

class CaptureEmitter {
public:
    // `fromSecondSender` asks for the datagram to leave from another host's address.
    using Sink = std::function<void(const uint8_t* data, size_t size, bool fromSecondSender)>;
    using KeepGoing = std::function<bool()>;

    CaptureEmitter(const SimOptions& options, SimPattern pattern, uint32_t seed);

    // Sends capture `number`; returns false when `keepGoing` ended it early.
    bool Emit(uint16_t number, const Sink& sink, const KeepGoing& keepGoing);

private:
    bool Draw(double probability);
    void BuildChunk(uint16_t number, uint64_t chunk, uint8_t* out);
    void Deliver(const uint8_t* datagram, uint16_t number, const Sink& sink);
    void Garbage(uint8_t kind, uint16_t number, uint16_t chunk, uint8_t* out);

    SimOptions m_options;
    SimPattern m_pattern;
    std::mt19937 m_random;
    std::vector<uint8_t> m_current, m_held, m_extra;
};
