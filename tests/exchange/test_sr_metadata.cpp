// SPDX-License-Identifier: GPL-3.0-or-later
// The session file's metadata: what sigrok writes reads back, and what no sample word can
// hold is refused with a message.
#include "exchange/SrMetadata.h"

#include <gtest/gtest.h>

namespace {

// Probes count from 1 in the file and from 0 in the result, so probe3=clk comes back as index 2.
// Only the named logic probes become channels: two of the 8 are named, and analog9=A0 adds no
// entry.
TEST(SrMetadata, ReadsWhatSigrokWrites) {
    const char* demo = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n"
                       "total probes=8\nsamplerate=200 kHz\ntotal analog=5\nprobe1=D0\n"
                       "probe3=clk\nanalog9=A0\nunitsize=1\n";
    SrMetadata meta;
    std::string error;
    ASSERT_TRUE(ParseSrMetadata(demo, meta, error)) << error;
    EXPECT_EQ(meta.captureFile, "logic-1");
    EXPECT_EQ(meta.totalProbes, 8);
    EXPECT_EQ(meta.unitSize, 1);
    EXPECT_EQ(meta.sampleRate, 200'000u);
    EXPECT_EQ(meta.totalAnalog, 5);
    ASSERT_EQ(meta.channels.size(), 2u);
    EXPECT_EQ(meta.channels[1].index, 2);
    EXPECT_EQ(meta.channels[1].name, "clk");

    // Formatting the parsed metadata and parsing it again holds the two functions to each other.
    SrMetadata again;
    ASSERT_TRUE(ParseSrMetadata(FormatSrMetadata(meta), again, error)) << error;
    EXPECT_EQ(again.sampleRate, meta.sampleRate);
    EXPECT_EQ(again.channels.size(), 2u);
}

// A result of 0 means no usable rate: empty text, no number, an unknown unit or a stated zero. A
// bare number counts as Hz, and the space before the unit may be missing. The last number is
// beyond the 64-bit maximum of about 1.8e19 even before GHz multiplies it, and must give 0, not a
// wrapped value.
TEST(SrMetadata, RatesAsSigrokWritesThem) {
    const struct {
        const char* text;
        uint64_t hz;
    } cases[] = {{"100 MHz", 100'000'000},
                 {"1 kHz", 1000},
                 {"44100 Hz", 44100},
                 {"1.5 MHz", 1'500'000},
                 {"2GHz", 2'000'000'000},
                 {"200", 200},
                 {"", 0},
                 {"fast", 0},
                 {"0 Hz", 0},
                 {"5 parsecs", 0},
                 {"99999999999999999999 GHz", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseSrRate(c.text), c.hz) << c.text;
    // 1500 is no whole number of kHz, so the formatter may not lose the remainder when it picks a
    // unit.
    for (const uint64_t hz : {1ull, 999ull, 1000ull, 1500ull, 100'000'000ull, 3'000'000'000ull})
        EXPECT_EQ(ParseSrRate(FormatSrRate(hz)), hz) << FormatSrRate(hz);
}

// The 33 probes come with 5-byte samples, which have room for 40 bits, so only the 32-bit limit
// can refuse them. 16 probes need 2 bytes, so a unit size of 1 is too small, while 8 is wider than
// the 4-byte sample word.
TEST(SrMetadata, RefusesWhatNoSampleWordHolds) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "names no capture file"},
        {"[device 1]\ntotal probes=8\nunitsize=1\n", "names no capture file"},
        {"[device 1]\ncapturefile=logic-1\nunitsize=1\n", "no count of logic channels"},
        {"[device 1]\ncapturefile=logic-1\ntotal probes=33\nunitsize=5\n",
         "33 logic channels; a document's sample word holds at most 32"},
        {"[device 1]\ncapturefile=logic-1\ntotal probes=16\nunitsize=1\n", "unit size (1)"},
        {"[device 1]\ncapturefile=logic-1\ntotal probes=8\nunitsize=0\n", "unit size (0)"},
        {"[device 1]\ncapturefile=logic-1\ntotal probes=8\nunitsize=8\n", "unit size (8)"},
        {"[device 1]\ncapturefile=logic-1\ntotal probes=8\nprobe9=X\nunitsize=1\n",
         "channel 9 beyond its 8"},
        {"[device 1]\ncapturefile=../../etc/passwd\ntotal probes=8\nunitsize=1\n", "cannot be one"},
        {"[device 1\ncapturefile=logic-1\n", "broken section"},
        {"capturefile=logic-1\n", "no key and value"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the search.
        SrMetadata meta;
        std::string error;
        EXPECT_FALSE(ParseSrMetadata(c.text, meta, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " said: " << error;
    }
}

} // namespace
