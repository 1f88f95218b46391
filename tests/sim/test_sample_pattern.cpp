// SPDX-License-Identifier: GPL-3.0-or-later
// The capture content must be what the header promises: these checks decode each field the
// way a user's signal definitions would, so a layout slip shows as a wrong value.
#include "sim/SamplePattern.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Pulls bit fields out of simulated sample words with shifts and masks and compares each with a
// rule written out in the test. The serial check goes further and rebuilds a whole byte from one
// bit line sampled over time. The last two tests turn to bytes and take SimSampleWord as their
// reference, so they rely on the field tests before them for the words themselves.
uint32_t Field(uint32_t word, int first, int bits) {
    // Needs bits below 32, since shifting a 32-bit one by 32 is undefined. With 7 bits the mask is
    // 0x7F.
    return (word >> first) & ((uint32_t(1) << bits) - 1);
}

// Reads the UART-like line of frame `frame` back into its byte, sampling mid-bit.
int DecodeSerialFrame(SimPattern pattern, int bitOfWord, uint16_t n, uint64_t frame) {
    // A frame is 12 line bits of 8 samples, so 96 samples; adding 4 lands in the middle of a bit.
    // Frame 1, bit 0 reads sample 100.
    auto line = [&](uint64_t bit) {
        return Field(SimSampleWord(pattern, n, (frame * 12 + bit) * 8 + 4), bitOfWord, 1);
    };
    // Bit 0 must be low and bits 9 to 11 high. The -1 can never equal an expected byte of 0 to
    // 255, so a broken frame fails the caller's comparison.
    if (line(0) != 0 || line(9) != 1 || line(10) != 1 || line(11) != 1)
        return -1;
    int byte = 0;
    // The least significant bit comes first: data bit k is line bit 1 + k.
    for (int k = 0; k < 8; ++k)
        byte |= int(line(1 + k)) << k;
    return byte;
}

} // namespace

TEST(SamplePattern, NamesParseBothWays) {
    for (SimPattern p : {SimPattern::Counter, SimPattern::Walking, SimPattern::Serial,
                         SimPattern::Sine, SimPattern::Mixed}) {
        SimPattern parsed{};
        ASSERT_TRUE(ParseSimPattern(SimPatternName(p), &parsed));
        EXPECT_EQ(parsed, p);
    }
    // Preset to a real pattern, so that a failed parse that still wrote its output would show.
    SimPattern untouched = SimPattern::Sine;
    for (const char* bad : {"", "Mixed", "counter ", "ramp"})
        EXPECT_FALSE(ParseSimPattern(bad, &untouched)) << bad;
    EXPECT_EQ(untouched, SimPattern::Sine);
}

TEST(SamplePattern, SimplePatternsFollowTheirRule) {
    for (uint16_t n : {uint16_t(1), uint16_t(2), uint16_t(65535)}) {
        for (uint64_t i : {0ull, 1ull, 31ull, 32ull, 4095ull, 1000000ull}) {
            // The sum must not wrap at 16 bits: n = 65535 and i = 1 give 65536.
            EXPECT_EQ(SimSampleWord(SimPattern::Counter, n, i), uint32_t(i + n));
            EXPECT_EQ(SimSampleWord(SimPattern::Walking, n, i), uint32_t(1) << ((i + n) % 32));
        }
    }
}

TEST(SamplePattern, MixedFieldsDecode) {
    for (uint16_t n : {uint16_t(1), uint16_t(7), uint16_t(300)}) {
        // The step 37 shares no factor with the periods 2, 28 and 256 of the first three fields,
        // so the samples fall on varied phases of each.
        for (uint64_t i = 0; i < 4096; i += 37) {
            uint32_t w = SimSampleWord(SimPattern::Mixed, n, i);
            SCOPED_TRACE(testing::Message() << "n=" << n << " i=" << i);
            EXPECT_EQ(Field(w, 0, 8), (i + n) % 256);
            EXPECT_EQ(Field(w, 8, 1), i % 2);
            // The lit bit moves every 4 samples: i = 8 and n = 1 give (2 + 1) % 7 = 3, so the
            // field reads 8.
            EXPECT_EQ(Field(w, 9, 7), uint32_t(1) << ((i / 4 + n) % 7));
            EXPECT_EQ(Field(w, 16, 1), Field(SimSampleWord(SimPattern::Serial, n, i), 0, 1));
            EXPECT_EQ(Field(w, 17, 3), n % 8u);
            EXPECT_EQ(Field(w, 20, 12), Field(SimSampleWord(SimPattern::Sine, n, i), 0, 12));
        }
    }
}

TEST(SamplePattern, SerialLineCarriesFramesOfCountingBytes) {
    for (uint16_t n : {uint16_t(1), uint16_t(250)}) {
        for (uint64_t frame : {0ull, 1ull, 5ull, 42ull}) {
            int expected = int((frame + n) % 256);
            EXPECT_EQ(DecodeSerialFrame(SimPattern::Serial, 0, n, frame), expected);
            EXPECT_EQ(DecodeSerialFrame(SimPattern::Mixed, 16, n, frame), expected);
            // Sample 50 of the 96 lies inside the frame's data bits; bits 8 to 15 must already
            // hold the whole byte that the line is still sending.
            uint32_t word = SimSampleWord(SimPattern::Serial, n, frame * 96 + 50);
            EXPECT_EQ(Field(word, 8, 8), uint32_t(expected));
        }
    }
}

TEST(SamplePattern, SineSpansTwelveBitsWithItsPeriod) {
    uint32_t low = 4096, high = 0;
    for (uint64_t i = 0; i < 256; ++i) {
        uint32_t w = SimSampleWord(SimPattern::Sine, 3, i);
        low = std::min(low, Field(w, 0, 12));
        high = std::max(high, Field(w, 0, 12));
        EXPECT_EQ(Field(w, 0, 12), Field(SimSampleWord(SimPattern::Sine, 3, i + 256), 0, 12));
        EXPECT_EQ(Field(w, 16, 12), Field(SimSampleWord(SimPattern::Sine, 3, i + 1024), 16, 12));
        EXPECT_EQ(w & 0xF000F000u, 0u);
    }
    EXPECT_LE(low, 2u);
    EXPECT_GE(high, 4093u);
}

TEST(SamplePattern, SuccessiveCapturesDiffer) {
    for (SimPattern p : {SimPattern::Counter, SimPattern::Walking, SimPattern::Serial,
                         SimPattern::Sine, SimPattern::Mixed}) {
        // A set drops equal sequences, so it reaches four entries only if all four captures differ
        // from one another.
        std::set<std::vector<uint32_t>> captures;
        for (uint16_t n = 1; n <= 4; ++n) {
            std::vector<uint32_t> words;
            for (uint64_t i = 0; i < 1024; ++i)
                words.push_back(SimSampleWord(p, n, i));
            captures.insert(words);
        }
        EXPECT_EQ(captures.size(), 4u) << SimPatternName(p);
    }
}

TEST(SamplePattern, BytesFollowTheSampleWidth) {
    // b6 0..3: the low bytes of the word, or the word padded with zeros.
    for (int b6 = 0; b6 <= 3; ++b6) {
        const uint64_t width = uint64_t(1) << b6;
        // The run starts at offset 5, inside a sample for widths 2, 4 and 8. The 3 extra bytes
        // bring its end to a sample boundary: at width 8, 5 + 515 = 520 = 65 * 8.
        std::vector<uint8_t> bytes(64 * width + 3);
        FillSimBytes(SimPattern::Mixed, 9, b6, 5, bytes.data(), bytes.size());
        for (uint64_t j = 0; j < bytes.size(); ++j) {
            uint64_t offset = 5 + j;
            uint64_t k = offset % width;
            uint32_t word = SimSampleWord(SimPattern::Mixed, 9, offset / width);
            // The test on k also keeps the shift below 32.
            uint8_t expected = k < 4 ? uint8_t(word >> (8 * k)) : 0;
            ASSERT_EQ(bytes[j], expected) << "b6=" << b6 << " offset=" << offset;
            ASSERT_EQ(SimSampleByte(SimPattern::Mixed, 9, b6, offset), expected);
        }
    }
}

TEST(SamplePattern, WholePayloadsMatchTheWordFunction) {
    // Filling a payload word by word takes a faster road than SimSampleWord; both must agree.
    for (SimPattern p : {SimPattern::Counter, SimPattern::Walking, SimPattern::Serial,
                         SimPattern::Sine, SimPattern::Mixed}) {
        for (uint16_t n : {uint16_t(0), uint16_t(6), uint16_t(65535)}) {
            for (uint64_t offset : {0ull, 1024ull, 7ull * 1024, 4096ull * 1024}) {
                std::vector<uint8_t> bytes(1024);
                FillSimBytes(p, n, 2, offset, bytes.data(), bytes.size());
                for (uint64_t i = 0; i < 256; ++i) {
                    uint32_t w = SimSampleWord(p, n, offset / 4 + i);
                    // The top byte is widened to unsigned before its shift, because 0x80 or more
                    // shifted by 24 would reach the sign bit of an int.
                    uint32_t got = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                                   uint32_t(bytes[4 * i + 3]) << 24;
                    ASSERT_EQ(got, w)
                        << SimPatternName(p) << " n=" << n << " offset=" << offset << " i=" << i;
                }
            }
        }
    }
}
