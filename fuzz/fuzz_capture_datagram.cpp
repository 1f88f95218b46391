// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the capture reassembly a sequence of datagrams made from the input and checks that
// every capture it reports complete holds, chunk by chunk, the payload of the first datagram
// of that capture that carried the chunk: never bytes of another capture, of a duplicate,
// of a short or stray datagram, or of an older buffer.
//
// Input: records of 10 bytes: control, the 8 header bytes, a payload seed. Control bits 0-1
// choose the length (full, longer, short), bits 6-7 may force the kind to first or
// continuation, so that the fuzzer reaches deep sequences quickly. Unless control bit 5 asks
// for the raw geometry bytes, the exponents are folded into captures of 256 B to 256 KiB.
// Either way a valid geometry above 256 KiB is shrunk to 256 KiB: a capture of many MiB
// costs the sanitizers ~0.1 s to allocate and would starve the search (the size limits are
// checked by the unit tests; oversized and zero-chunk geometries still reach the code).

#include "link/CaptureAssembler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kRecord = 10;

struct Sent {
    std::vector<uint8_t> bytes; // exactly the received length: ASan sees any overread
};

[[noreturn]] void Fail(const char* what, size_t record) {
    std::fprintf(stderr, "invariant broken at record %zu: %s\n", record, what);
    std::abort();
}

// The harness's own reading of a header, independent of the code under test.
struct Shape {
    unsigned e6, e7;
    uint64_t chunks;
    bool valid;
};
Shape ShapeOf(const uint8_t* h) {
    Shape s{h[6] & 31u, h[7] & 31u, 0, false};
    const uint64_t bytes = uint64_t{1} << (s.e6 + s.e7);
    s.chunks = bytes / 1024;
    s.valid = s.chunks >= 1 && s.chunks <= 65536 && bytes <= (256ull << 20);
    return s;
}
bool IsFull(const Sent& d) {
    return d.bytes.size() >= 1032;
}
uint16_t NumberOf(const Sent& d) {
    return uint16_t((d.bytes[2] << 8) | d.bytes[3]);
}
uint16_t IndexOf(const Sent& d) {
    return uint16_t((d.bytes[4] << 8) | d.bytes[5]);
}

void CheckCompleted(const std::vector<Sent>& sent, const CaptureBuffer& fill) {
    const size_t last = sent.size() - 1;
    // The capture was started by the latest first datagram that had a valid geometry.
    size_t start = sent.size();
    for (size_t j = sent.size(); j-- > 0;) {
        const Sent& d = sent[j];
        if (IsFull(d) && d.bytes[0] == 0xE1 && ShapeOf(d.bytes.data()).valid) {
            start = j;
            break;
        }
    }
    if (start == sent.size())
        Fail("completed without a first datagram", last);
    const Sent& first = sent[start];
    const Shape shape = ShapeOf(first.bytes.data());
    if (fill.number != NumberOf(first))
        Fail("number is not the first datagram's", last);
    if (uint64_t(fill.samples) != (uint64_t{1} << shape.e7) ||
        uint64_t(fill.bitsPerSample) != (uint64_t{8} << shape.e6))
        Fail("geometry is not the first datagram's", last);
    if (fill.triggerIndex != fill.samples / 2)
        Fail("trigger index is not half the samples", last);
    if (uint64_t(fill.size) < shape.chunks * 1024 || fill.data == nullptr)
        Fail("buffer smaller than the capture", last);
    if (std::memcmp(fill.data.get(), first.bytes.data() + 8, 1024) != 0)
        Fail("chunk 0 is not the first datagram's payload", last);
    bool lastCarriedNews = start == last;
    for (uint64_t k = 1; k < shape.chunks; ++k) {
        size_t from = sent.size();
        for (size_t m = start + 1; m < sent.size(); ++m) {
            const Sent& d = sent[m];
            if (IsFull(d) && d.bytes[0] == 0xE2 && NumberOf(d) == NumberOf(first) &&
                (d.bytes[6] & 31u) == shape.e6 && (d.bytes[7] & 31u) == shape.e7 &&
                IndexOf(d) == k) {
                from = m;
                break;
            }
        }
        if (from == sent.size())
            Fail("a chunk no datagram of the capture carried", last);
        if (from == last)
            lastCarriedNews = true;
        if (std::memcmp(fill.data.get() + k * 1024, sent[from].bytes.data() + 8, 1024) != 0)
            Fail("a chunk holds other bytes than its first datagram's payload", last);
    }
    if (!lastCarriedNews)
        Fail("completed on a datagram that brought no new chunk", last);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    CaptureBuffer fill;
    CCaptureAssembler assembler(fill);
    std::vector<Sent> sent;
    for (size_t at = 0; at + kRecord <= size; at += kRecord) {
        const uint8_t* r = input + at;
        const uint8_t control = r[0];
        std::vector<uint8_t> d(1032);
        std::memcpy(d.data(), r + 1, 8);
        if (!(control & 0x20)) {
            d[6] = uint8_t((d[6] & 0xE0) | (d[6] & 3));       // 8..64-bit samples
            d[7] = uint8_t((d[7] & 0xE0) | (8 + (d[7] & 7))); // 256..32768 samples
        }
        unsigned e6 = d[6] & 31u, e7 = d[7] & 31u;
        if (e6 + e7 > 18 && e6 + e7 <= 26) {
            const unsigned excess = e6 + e7 - 18;
            const unsigned cut7 = excess < e7 ? excess : e7;
            e7 -= cut7;
            e6 -= excess - cut7;
            d[6] = uint8_t((d[6] & 0xE0) | e6);
            d[7] = uint8_t((d[7] & 0xE0) | e7);
        }
        if (control & 0x80)
            d[0] = 0xE1;
        else if (control & 0x40)
            d[0] = 0xE2;
        // A payload unique to this record, so that duplicates and strays show.
        const size_t record = sent.size();
        for (size_t t = 0; t < 1024; ++t)
            d[8 + t] = uint8_t(r[9] * 131u + t * 7u + record * 29u + (t >> 8) * 13u);
        switch (control & 3) {
        case 1:
            d.resize(1032 + ((control >> 2) & 15) * 61, 0xA5); // longer: the rest is ignored
            break;
        case 2:
            d.resize((size_t(r[9]) * 4) % 1032); // short
            break;
        default:
            break;
        }
        sent.push_back(Sent{d});
        const Sent& s = sent.back();
        const CCaptureAssembler::Verdict v = assembler.Accept(s.bytes.data(), s.bytes.size());
        if (v == CCaptureAssembler::Verdict::Completed) {
            CheckCompleted(sent, fill);
        } else if (v == CCaptureAssembler::Verdict::ForeignNumber) {
            if (!IsFull(s) || s.bytes[0] != 0xE2)
                Fail("foreign number reported for a datagram that is no continuation", record);
        } else if (v == CCaptureAssembler::Verdict::Stored) {
            if (!IsFull(s) || (s.bytes[0] != 0xE1 && s.bytes[0] != 0xE2))
                Fail("stored a datagram that is short or of an unknown kind", record);
        }
    }
    return 0;
}
