// SPDX-License-Identifier: GPL-3.0-or-later
// Reassembly of captures from datagram sequences, without any socket: every way a datagram
// can be lost, repeated, reordered, cut short or stray, checked byte for byte.

#include "link/CaptureAssembler.h"
#include "tests/link/CaptureDatagrams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace linktest;
using Verdict = CCaptureAssembler::Verdict;

namespace {

// Feeds hand-made datagrams to CCaptureAssembler and checks the verdict on each one and the buffer
// that results. A table of named cases drives one parameterised test: each case gets a fresh
// buffer and assembler, its steps are encoded and accepted in order, and the buffer is compared
// with the expected sources at the moment of completion. Separate tests cover the geometry
// decoding, the wire format, buffer reuse, refused sizes and the reset. The assembler fills a
// CaptureBuffer that the test owns, so the buffer is declared first and outlives it.
struct Step {
    Dgram d;
    Verdict expect;
};

// A case with sources must complete exactly once; one with empty sources must never complete.
struct Case {
    // Becomes part of the test's name, so it must be unique and made only of letters, digits and
    // underscores.
    std::string name;
    std::vector<Step> steps;
    // For a case that completes: chunk k of the capture must hold sources[k]'s payload, and
    // the fill must describe number/samples/bits with this trigger index.
    std::vector<Dgram> sources;
    // The defaults fit exponents 2 and 10: 2^2 bytes by 2^10 samples is 4096 bytes, or four
    // chunks, with the trigger in the middle.
    int32_t samples = 1024, bits = 32, trigger = 512;
};

struct Fill {
    CaptureBuffer m_fill;
};

std::vector<Case> Cases() {
    const Verdict S = Verdict::Stored, C = Verdict::Completed, D = Verdict::Dropped,
                  F = Verdict::ForeignNumber, L = Verdict::TooLarge;
    std::vector<Case> cases;

    { // 4096 samples of 32 bits: one first datagram and 15 continuations.
        Case c{"sixteen_chunks_in_order", {}, {}, 4096, 32, 2048};
        for (const Dgram& d : WholeCapture(9, 2, 12))
            c.steps.push_back({d, S});
        // The loop marks all 16 steps as stored; only the last one fills the final gap.
        c.steps.back().expect = C;
        c.sources = WholeCapture(9, 2, 12);
        cases.push_back(c);
    }
    // 2^2 bytes by 2^8 samples is 1024 bytes, exactly one chunk, so no continuation is needed.
    cases.push_back({"one_chunk_completes_on_its_first_datagram",
                     {{First(3, 2, 8), C}},
                     {First(3, 2, 8)},
                     256,
                     32,
                     128});
    // Also 1024 bytes, but as 2^0 bytes by 2^10 samples: the chunk count follows the bytes, the
    // trigger index the samples.
    cases.push_back({"eight_bit_samples", {{First(4, 0, 10), C}}, {First(4, 0, 10)}, 1024, 8, 512});
    // 2^2 by 2^4 is 64 bytes, less than one chunk. A datagram of the full 1032 bytes doesn't
    // change that.
    cases.push_back({"zero_chunks_never_published",
                     {{First(1, 2, 4), D}, {Cont(1, 0, 2, 4), D}, {Sized(First(1, 2, 4), 1032), D}},
                     {}});
    { // The index field of a first datagram is ignored: it is always chunk 0.
        Dgram f = First(5, 2, 8);
        f.index = 3;
        cases.push_back({"first_datagram_is_chunk_zero", {{f, C}}, {f}, 256, 32, 128});
    }
    // The repeats carry other payloads, so an overwrite would show in the comparison. Were the
    // first repeat counted, chunk 2 would be the fourth arrival and complete the capture too
    // early.
    cases.push_back({"duplicate_neither_counts_nor_overwrites",
                     {{First(2), S},
                      {Cont(2, 1), S},
                      {Cont(2, 1, 2, 10, 1), D},
                      {Cont(2, 2), S},
                      {Cont(2, 2, 2, 10, 7), D},
                      {Cont(2, 3), C}},
                     {First(2), Cont(2, 1), Cont(2, 2), Cont(2, 3)}});
    // Capture 1 has three of its four chunks when capture 2 begins. If the count were carried
    // over, the first datagram of capture 2 would complete it at once.
    cases.push_back({"lost_chunk_never_completes_next_first_starts_over",
                     {{First(1), S},
                      {Cont(1, 1), S},
                      {Cont(1, 3), S},
                      {First(2), S},
                      {Cont(2, 3), S},
                      {Cont(2, 2), S},
                      {Cont(2, 1), C}},
                     {First(2), Cont(2, 1), Cont(2, 2), Cont(2, 3)}});
    // Completion depends on how many distinct chunks have arrived, not on the highest index coming
    // last.
    cases.push_back({"reordered_completes",
                     {{First(6), S}, {Cont(6, 3), S}, {Cont(6, 1), S}, {Cont(6, 2), C}},
                     {First(6), Cont(6, 1), Cont(6, 2), Cont(6, 3)}});
    // The early chunks 1 and 2 must not be remembered: if they were, chunk 3 would complete the
    // capture. They come again with other payloads, and those are the ones expected in the buffer.
    cases.push_back({"continuation_before_any_first_never_counts",
                     {{Cont(5, 1), D},
                      {Cont(5, 2), D},
                      {First(5), S},
                      {Cont(5, 2, 2, 10, 1), S},
                      {Cont(5, 3), S},
                      {Cont(5, 1, 2, 10, 2), C}},
                     {First(5), Cont(5, 1, 2, 10, 2), Cont(5, 2, 2, 10, 1), Cont(5, 3)}});
    // Both a later number (8) and an earlier one (6) get their own verdict, and capture 7 goes on:
    // a continuation never starts or abandons a capture.
    cases.push_back({"foreign_number_never_counts_nor_copies",
                     {{First(7), S},
                      {Cont(7, 1), S},
                      {Cont(8, 2), F},
                      {Cont(6, 3), F},
                      {Cont(7, 2), S},
                      {Cont(8, 3), F},
                      {Cont(7, 3), C}},
                     {First(7), Cont(7, 1), Cont(7, 2), Cont(7, 3)}});
    // Each stray one has a valid number and index, so only its exponents rule it out. Both 3 + 9
    // and 1 + 11 give the same 4096 bytes as 2 + 10, so comparing total sizes would not be enough.
    cases.push_back({"other_geometry_never_counts",
                     {{First(7), S},
                      {Cont(7, 1, 2, 11), D},
                      {Cont(7, 1, 3, 9), D}, // same byte count, other sample width
                      {Cont(7, 1, 1, 11), D},
                      {Cont(7, 1), S},
                      {Cont(7, 2), S},
                      {Cont(7, 3), C}},
                     {First(7), Cont(7, 1), Cont(7, 2), Cont(7, 3)}});
    // Four chunks leave 1 to 3 as the valid continuation indexes; 4 is the first past the end and
    // 65535 the largest the field can hold.
    cases.push_back({"index_beyond_the_capture_never_counts",
                     {{First(7), S},
                      {Cont(7, 4), D},
                      {Cont(7, 65535), D},
                      {Cont(7, 1), S},
                      {Cont(7, 0), D}, // chunk 0 came with the first datagram
                      {Cont(7, 2), S},
                      {Cont(7, 3), C}},
                     {First(7), Cont(7, 1), Cont(7, 2), Cont(7, 3)}});
    // A full datagram is 8 header bytes plus 1024 of payload, so 1031 is one short; 8, 7 and 0 try
    // a bare header, a cut header and nothing. The short chunk 2 must not be marked as arrived, or
    // the whole one at the end would be taken for a duplicate.
    cases.push_back({"short_datagrams_dropped",
                     {{Sized(First(8), 1031), D},
                      {First(8), S},
                      {Sized(Cont(8, 1), 1031), D},
                      {Sized(Cont(8, 1), 8), D},
                      {Sized(Cont(8, 1), 7), D},
                      {Sized(Cont(8, 1), 0), D},
                      {Cont(8, 1), S},
                      {Sized(Cont(8, 2, 2, 10, 3), 1031), D},
                      {Cont(8, 3), S},
                      {Cont(8, 2), C}},
                     {First(8), Cont(8, 1), Cont(8, 2), Cont(8, 3)}});
    // The length check is a minimum, not an exact match.
    cases.push_back({"longer_datagram_bytes_past_the_payload_ignored",
                     {{Sized(First(8), 2048), S},
                      {Sized(Cont(8, 1), 1500), S},
                      {Cont(8, 2), S},
                      {Cont(8, 3), C}},
                     {First(8), Cont(8, 1), Cont(8, 2), Cont(8, 3)}});
    {
        // Number, index and geometry are all valid here, so the kind byte alone must cause the
        // drop. This one is sent both before and after the real chunk 1, to catch a copy that
        // fills the gap as well as one that overwrites.
        Dgram unknown = Cont(8, 1, 2, 10, 5);
        unknown.kind = 0xE3;
        Dgram zero = Cont(8, 2, 2, 10, 6);
        zero.kind = 0x00;
        cases.push_back({"unknown_kind_dropped_uncopied",
                         {{First(8), S},
                          {unknown, D},
                          {Cont(8, 1), S},
                          {zero, D},
                          {Cont(8, 2), S},
                          {unknown, D},
                          {Cont(8, 3), C}},
                         {First(8), Cont(8, 1), Cont(8, 2), Cont(8, 3)}});
    }
    // A refused first datagram must leave the count and the number alone: chunks 2 and 3 still
    // complete capture 1.
    cases.push_back({"oversized_first_dropped_capture_in_progress_goes_on",
                     {{First(1), S},
                      {Cont(1, 1), S},
                      {First(2, 2, 25), L}, // 128 MiB: more chunks than a 16-bit index reaches
                      {First(2, 31, 31), L},
                      {First(2, 28, 0), L},
                      {First(2, 2, 4), D}, // no chunk: too small
                      {Cont(1, 2), S},
                      {Cont(1, 3), C}},
                     {First(1), Cont(1, 1), Cont(1, 2), Cont(1, 3)}});
    // 34, 66 and 98 all reduce to 2, and 42, 74 and 234 to 10. The plain 2 and 10 match a first
    // datagram that said 34 and 42, so it is the reduced values that are compared, not the raw
    // bytes.
    cases.push_back({"exponents_taken_modulo_32",
                     {{First(1, 34, 42), S},
                      {Cont(1, 1, 2, 10), S},
                      {Cont(1, 2, 66, 74), S},
                      {Cont(1, 3, 2 + 96, 10 + 224), C}},
                     {First(1, 34, 42), Cont(1, 1), Cont(1, 2), Cont(1, 3)}});
    // A first datagram starts over even when the number stays the same. Three chunks had arrived
    // before it; if they still counted, chunk 3 would complete the capture straight away.
    cases.push_back({"restart_with_the_same_number",
                     {{First(3), S},
                      {Cont(3, 1), S},
                      {Cont(3, 2), S},
                      {First(3, 2, 10, 1), S},
                      {Cont(3, 3), S},
                      {Cont(3, 2, 2, 10, 2), S},
                      {Cont(3, 1, 2, 10, 3), C}},
                     {First(3, 2, 10, 1), Cont(3, 1, 2, 10, 3), Cont(3, 2, 2, 10, 2), Cont(3, 3)}});
    // 2^2 by 2^9 is 2048 bytes, two chunks. Once they are in, no capture is in progress, so even
    // number 4 is simply dropped instead of being reported as foreign.
    cases.push_back({"after_completion_continuations_are_stray",
                     {{First(3, 2, 9), S},
                      {Cont(3, 1, 2, 9), C},
                      {Cont(3, 1, 2, 9, 1), D},
                      {Cont(4, 1, 2, 9), D}},
                     {First(3, 2, 9), Cont(3, 1, 2, 9)},
                     512,
                     32,
                     256});
    return cases;
}

class AssemblerTable : public testing::TestWithParam<Case> {};

// Runs one case from start to end; the steps share one assembler because each verdict depends on
// what came before.
TEST_P(AssemblerTable, Sequence) {
    const Case& c = GetParam();
    Fill fill;
    CCaptureAssembler a(fill.m_fill);
    int completions = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const std::vector<uint8_t> bytes = Bytes(c.steps[i].d);
        const Verdict v = a.Accept(bytes.data(), bytes.size());
        EXPECT_EQ(int(v), int(c.steps[i].expect)) << "step " << i;
        if (v != Verdict::Completed)
            continue;
        ++completions;
        // Stops an unexpected completion here, before sources[0] is read from an empty vector.
        ASSERT_FALSE(c.sources.empty()) << "step " << i;
        const std::vector<uint8_t> want = Expected(c.sources);
        // The buffer's size is its capacity, which may exceed the capture, hence not an equality.
        ASSERT_GE(size_t(fill.m_fill.size), want.size());
        for (size_t k = 0; k < c.sources.size(); ++k)
            EXPECT_EQ(0,
                      std::memcmp(fill.m_fill.data.get() + k * 1024, want.data() + k * 1024, 1024))
                << "chunk " << k;
        EXPECT_EQ(fill.m_fill.number, c.sources[0].number);
        EXPECT_EQ(fill.m_fill.samples, c.samples);
        EXPECT_EQ(fill.m_fill.bitsPerSample, c.bits);
        EXPECT_EQ(fill.m_fill.triggerIndex, c.trigger);
        // Ties the description to the payload: 4096 samples of 32 bits must be 16384 bytes, the 16
        // chunks expected.
        EXPECT_EQ(int64_t(fill.m_fill.samples) * fill.m_fill.bitsPerSample / 8,
                  int64_t(want.size()));
    }
    // Catches a case that never completes although it should, which the checks inside the loop
    // would not notice.
    EXPECT_EQ(completions, c.sources.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Datagrams, AssemblerTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// Checks the two exponent bytes on their own: 1 and 9 mean 2^1 bytes, so 16 bits, by 2^9 samples,
// which is 1024 bytes or one chunk. The rows sit on both sides of each limit.
TEST(CaptureGeometry, Table) {
    struct Row {
        uint8_t b6, b7;
        bool valid;
        int32_t bits, samples;
        uint32_t chunks;
        bool tooLarge = false;
    } rows[] = {
        {2, 12, true, 32, 4096, 16},
        {2, 8, true, 32, 256, 1},
        {0, 10, true, 8, 1024, 1},
        {1, 9, true, 16, 512, 1},
        {2, 7, false, 0, 0, 0}, // 512 bytes: no chunk
        {0, 0, false, 0, 0, 0},
        {2, 24, true, 32, 1 << 24, 65536}, // 64 MiB: the largest a 16-bit index reaches
        {2, 25, false, 0, 0, 0, true},
        {26, 0, true, 8 << 26, 1, 65536},
        {27, 0, false, 0, 0, 0, true},
        {28, 0, false, 0, 0, 0, true},  // its sample width would not fit 32 bits either
        {31, 31, false, 0, 0, 0, true}, // 2^62 bytes: computed without overflow
        {0, 30, false, 0, 0, 0, true},
        {34, 44, true, 32, 4096, 16}, // exponents modulo 32
        {255, 255, false, 0, 0, 0, true},
    };
    for (const Row& r : rows) {
        const capture::Geometry g = capture::DecodeGeometry(r.b6, r.b7);
        // The casts make the trace show numbers; a uint8_t would print as a character.
        SCOPED_TRACE(testing::Message() << "b6=" << int(r.b6) << " b7=" << int(r.b7));
        EXPECT_EQ(g.valid, r.valid);
        EXPECT_EQ(g.tooLarge, r.tooLarge);
        // For a refused geometry only the two flags are checked; the zeros in those rows are not
        // compared.
        if (!r.valid)
            continue;
        EXPECT_EQ(g.bitsPerSample, r.bits);
        EXPECT_EQ(g.samples, r.samples);
        EXPECT_EQ(g.chunks, r.chunks);
    }
    // Pins the constant at 2^28 bytes, although the rows above already refuse exponents that add
    // up to 27.
    static_assert(capture::kMaxCaptureBytes == 256ull << 20);
}

// Datagrams as the analyzer puts them on the wire, written out byte for byte: the header's
// fields are big-endian, byte 1 is not read, and the capture bytes follow at offset 8.
std::vector<uint8_t> Wire(std::vector<uint8_t> header, uint8_t seed) {
    // The bytes step by 7 modulo 256, so neighbours differ and a payload copied from the wrong
    // offset shows up. Different seeds keep the chunks apart.
    for (int i = 0; i < 1024; ++i)
        header.push_back(uint8_t(seed + 7 * i));
    return header;
}

TEST(CaptureAssembler, DatagramsSpelledOutByteForByte) {
    Fill fill;
    CCaptureAssembler a(fill.m_fill);
    // Capture 0x0102, 2^2 bytes by 2^8 samples: one chunk, complete with its first datagram.
    const std::vector<uint8_t> one = Wire({0xE1, 0x00, 0x01, 0x02, 0x00, 0x00, 0x02, 0x08}, 3);
    ASSERT_EQ(one.size(), 1032u);
    EXPECT_EQ(a.Accept(one.data(), one.size()), Verdict::Completed);
    EXPECT_EQ(fill.m_fill.number, 0x0102);
    EXPECT_EQ(fill.m_fill.samples, 256);
    EXPECT_EQ(fill.m_fill.bitsPerSample, 32);
    EXPECT_EQ(fill.m_fill.triggerIndex, 128);
    ASSERT_NE(fill.m_fill.data, nullptr);
    EXPECT_EQ(0, std::memcmp(fill.m_fill.data.get(), one.data() + 8, 1024));

    // Capture 0xA1B2 of 1024 samples of 16 bits: a first datagram and continuation 0x0001.
    const std::vector<uint8_t> first = Wire({0xE1, 0x5A, 0xA1, 0xB2, 0x00, 0x00, 0x01, 0x0A}, 5);
    const std::vector<uint8_t> next = Wire({0xE2, 0x00, 0xA1, 0xB2, 0x00, 0x01, 0x01, 0x0A}, 9);
    // The finished capture 0x0102 leaves nothing in progress that this continuation could join.
    EXPECT_EQ(a.Accept(next.data(), next.size()), Verdict::Dropped) << "no first datagram yet";
    EXPECT_EQ(a.Accept(first.data(), first.size()), Verdict::Stored);
    // The vector still holds all 1032 bytes; only the length passed in is short, and that is what
    // must count.
    EXPECT_EQ(a.Accept(first.data(), 1031), Verdict::Dropped) << "one byte short";
    EXPECT_EQ(a.Accept(next.data(), next.size()), Verdict::Completed);
    // The top bit is set, so a number read as signed 16 bits would come out negative.
    EXPECT_EQ(fill.m_fill.number, 0xA1B2);
    EXPECT_EQ(fill.m_fill.samples, 1024);
    EXPECT_EQ(fill.m_fill.bitsPerSample, 16);
    EXPECT_EQ(fill.m_fill.triggerIndex, 512);
    EXPECT_EQ(0, std::memcmp(fill.m_fill.data.get(), first.data() + 8, 1024));
    // Chunk 1 lands at 1 * 1024, right behind the payload of the first datagram.
    EXPECT_EQ(0, std::memcmp(fill.m_fill.data.get() + 1024, next.data() + 8, 1024));

    // The helpers the table builds its datagrams with write this same format.
    const std::vector<uint8_t> built = Bytes(Cont(0x1234, 0x0203, 2, 10));
    ASSERT_EQ(built.size(), 1032u);
    // The two bytes of the number differ, as do those of the index, so a swapped byte order can't
    // pass unnoticed.
    EXPECT_EQ(std::vector<uint8_t>(built.begin(), built.begin() + 8),
              (std::vector<uint8_t>{0xE2, 0x5A, 0x12, 0x34, 0x02, 0x03, 0x02, 0x0A}));
    EXPECT_EQ(Bytes(First(7))[0], 0xE1);
}

// Feeds captures of 16384, 4096 and 32768 bytes in turn to one assembler: the second must fit in
// the existing memory, the third must enlarge it.
TEST(CaptureAssembler, BufferOnlyGrowsAndIsReused) {
    Fill fill;
    CCaptureAssembler a(fill.m_fill);
    // Returns the verdict on the last datagram only, which is where a whole capture in order
    // completes.
    auto feed = [&](const std::vector<Dgram>& ds) {
        Verdict last = Verdict::Dropped;
        for (const Dgram& d : ds) {
            const std::vector<uint8_t> b = Bytes(d);
            last = a.Accept(b.data(), b.size());
        }
        return last;
    };
    EXPECT_EQ(feed(WholeCapture(1, 2, 12)), Verdict::Completed);
    EXPECT_EQ(fill.m_fill.size, 16384);
    const uint8_t* big = fill.m_fill.data.get();
    EXPECT_EQ(feed(WholeCapture(2, 2, 10)), Verdict::Completed);
    EXPECT_EQ(fill.m_fill.data.get(), big); // no new allocation for a smaller capture
    // The capacity stays at 16384 although this capture has only 4096 bytes; its real length
    // follows from samples and bits.
    EXPECT_EQ(fill.m_fill.size, 16384);
    EXPECT_EQ(fill.m_fill.samples, 1024);
    EXPECT_EQ(fill.m_fill.bitsPerSample, 32);
    EXPECT_EQ(0,
              std::memcmp(fill.m_fill.data.get(), Expected(WholeCapture(2, 2, 10)).data(), 4096));
    // 2^2 by 2^13 is twice the current capacity, so this one can't reuse it.
    EXPECT_EQ(feed(WholeCapture(3, 2, 13)), Verdict::Completed);
    EXPECT_EQ(fill.m_fill.size, 32768);
    EXPECT_EQ(0,
              std::memcmp(fill.m_fill.data.get(), Expected(WholeCapture(3, 2, 13)).data(), 32768));
}

TEST(CaptureAssembler, OversizedFirstAllocatesNothing) {
    Fill fill;
    CCaptureAssembler a(fill.m_fill);
    // Values up to 31 cover every geometry, as the exponents are taken modulo 32.
    for (uint8_t b6 = 0; b6 < 32; ++b6) {
        for (uint8_t b7 = 0; b7 < 32; ++b7) {
            // The sum is the exponent of the total size: 10 is one chunk, 26 is 64 MiB. Sums in
            // between are left out because they would start a capture and allocate.
            if (b6 + b7 < 10 || b6 + b7 > 26) {
                EXPECT_EQ(a.Accept(Bytes(First(1, b6, b7)).data(), 1032),
                          b6 + b7 < 10 ? Verdict::Dropped : Verdict::TooLarge);
            }
        }
    }
    // No refused datagram may leave a trace, neither memory nor a capture in progress.
    EXPECT_EQ(fill.m_fill.data, nullptr);
    EXPECT_EQ(fill.m_fill.size, 0);
    EXPECT_FALSE(a.Active());
}

TEST(CaptureAssembler, ResetForgetsTheCaptureInProgress) {
    Fill fill;
    CCaptureAssembler a(fill.m_fill);
    EXPECT_EQ(a.Accept(Bytes(First(1)).data(), 1032), Verdict::Stored);
    EXPECT_TRUE(a.Active());
    // The first datagram carries chunk 0 and so counts as an arrival itself.
    EXPECT_EQ(a.ChunksArrived(), 1u);
    a.Reset();
    // This same continuation would have been stored before the reset; now it has no capture to
    // belong to.
    EXPECT_EQ(a.Accept(Bytes(Cont(1, 1)).data(), 1032), Verdict::Dropped);
    // A null pointer must be turned away even when the length given with it looks right.
    EXPECT_EQ(a.Accept(nullptr, 1032), Verdict::Dropped);
}

} // namespace
