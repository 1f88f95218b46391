// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: capture datagrams as the analyzer sends them, each with a payload that tells
// which datagram it came from, so a capture can be checked byte for byte. The wire format is
// written out here rather than taken from the receiver, so that a wrong value there fails.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace linktest {

// An 8-byte header, then one chunk of 1024 capture bytes: 1032 bytes in every datagram.
constexpr size_t kHeaderBytes = 8;
constexpr size_t kChunkBytes = 1024;
constexpr size_t kDatagramBytes = 1032;
// Byte 0: the first datagram of a capture, or one that continues it.
constexpr uint8_t kKindFirst = 0xE1;
constexpr uint8_t kKindContinuation = 0xE2;

// 1024 bytes unique to (number, index, variant): a duplicate sent with another variant, or a
// chunk of another capture, can never be mistaken for the right one.
inline std::vector<uint8_t> Payload(uint16_t number, uint16_t index, int variant = 0) {
    std::vector<uint8_t> p(kChunkBytes);
    uint64_t x = (uint64_t(number) << 32) ^ (uint64_t(index) << 8) ^ uint64_t(variant) ^
                 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < p.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        p[i] = uint8_t(x >> 24);
    }
    return p;
}

struct Dgram {
    uint8_t kind = kKindContinuation;
    uint16_t number = 0;
    uint16_t index = 0;
    uint8_t b6 = 2, b7 = 10; // 1024 samples of 32 bits: 4 chunks
    int variant = 0;
    size_t length = kDatagramBytes; // bytes actually sent
};

inline std::vector<uint8_t> Bytes(const Dgram& d) {
    std::vector<uint8_t> b(kDatagramBytes);
    b[0] = d.kind;
    b[1] = 0x5A;
    b[2] = uint8_t(d.number >> 8);
    b[3] = uint8_t(d.number);
    b[4] = uint8_t(d.index >> 8);
    b[5] = uint8_t(d.index);
    b[6] = d.b6;
    b[7] = d.b7;
    const std::vector<uint8_t> p = Payload(d.number, d.index, d.variant);
    std::memcpy(b.data() + kHeaderBytes, p.data(), p.size());
    b.resize(d.length, 0xEE);
    return b;
}

inline Dgram First(uint16_t number, uint8_t b6 = 2, uint8_t b7 = 10, int variant = 0) {
    Dgram d;
    d.kind = kKindFirst;
    d.number = number;
    d.b6 = b6;
    d.b7 = b7;
    d.variant = variant;
    return d;
}

inline Dgram Cont(uint16_t number, uint16_t index, uint8_t b6 = 2, uint8_t b7 = 10,
                  int variant = 0) {
    Dgram d;
    d.number = number;
    d.index = index;
    d.b6 = b6;
    d.b7 = b7;
    d.variant = variant;
    return d;
}

inline Dgram Sized(Dgram d, size_t length) {
    d.length = length;
    return d;
}

// The datagrams of one whole capture in order: first, then continuations 1 .. chunks-1.
inline std::vector<Dgram> WholeCapture(uint16_t number, uint8_t b6, uint8_t b7) {
    const uint32_t chunks = uint32_t((uint64_t{1} << (b6 + b7)) / kChunkBytes);
    std::vector<Dgram> out{First(number, b6, b7)};
    for (uint32_t i = 1; i < chunks; ++i)
        out.push_back(Cont(number, uint16_t(i), b6, b7));
    return out;
}

// The capture bytes that the datagrams `sources` (chunk k from sources[k]) should leave.
inline std::vector<uint8_t> Expected(const std::vector<Dgram>& sources) {
    std::vector<uint8_t> out;
    for (const Dgram& d : sources) {
        const std::vector<uint8_t> p = Payload(d.number, d.index, d.variant);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

} // namespace linktest
