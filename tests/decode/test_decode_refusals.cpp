// SPDX-License-Identifier: GPL-3.0-or-later
// Stacks that cannot run are refused with a reason, in the library's words where it has them,
// both before any capture (CheckDecodeStack) and in a decode, where the other stacks go on;
// a decoder that raises is reported and the program decodes on.

#include "decode/DecodeRun.h"
#include "decode/DecoderLibrary.h"
#include "tests/decode/DecodeTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr double kMicrosecond = 1e-6;
constexpr double kUartSamplesPerBit = 1e6 / 115200;

struct Refusal {
    const char* spec;
    uint32_t knownBits;
    double period; // 0 = none
    DecodeFailure failure;
    const char* says;
};

const Refusal kRefusals[] = {
    // The library's own words.
    {"i2c:scl=0", ~0u, kMicrosecond, DecodeFailure::Refused,
     "Required channel 'sda' (index 1) was not specified."},
    {"uart:rx=0:baudrate=fast", ~0u, kMicrosecond, DecodeFailure::Refused,
     "Option 'baudrate' should have the same type as the default value."},
    // What the library would let through and the decoder then mishandle.
    {"uart:rx=0:format=fancy", ~0u, kMicrosecond, DecodeFailure::Refused,
     "uart: option 'format' cannot be 'fancy'; it takes ascii, dec, hex, oct, bin"},
    {"uart:rx=0:stop_bits=2", ~0u, kMicrosecond, DecodeFailure::Refused, "it takes 0, 0.5, 1, 1.5"},
    {"uart:rx=0:speed=9600", ~0u, kMicrosecond, DecodeFailure::Refused,
     "uart has no channel or option 'speed' (channels: rx, tx; options: baudrate,"},
    {"i2c", ~0u, kMicrosecond, DecodeFailure::Refused, "i2c reads no line"},
    {"eeprom24xx", ~0u, kMicrosecond, DecodeFailure::Refused,
     "eeprom24xx does not read lines: it takes i2c"},
    {"uart:rx=0,eeprom24xx", ~0u, kMicrosecond, DecodeFailure::Refused,
     "eeprom24xx cannot go on top of uart: it takes i2c, and uart gives uart"},
    {"uart:rx=3", 0x7u, kMicrosecond, DecodeFailure::Refused,
     "channel rx of uart is bit 3, which the capture does not hold"},
    {"uart:rx=0", ~0u, 7.0, DecodeFailure::Refused, "no whole number of samples per second"},
    // Known only once the decoder starts.
    {"uart:rx=0", ~0u, 0, DecodeFailure::NeedsRate,
     "uart needs a sample rate, and the capture has no sample period"},
};

TEST(DecodeRefusals, RefusedBeforeAnyCaptureAndInADecode) {
    CLineWriter lines;
    UartText(lines, 0, "ok", kUartSamplesPerBit);
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.spec);
        const DecoderStack stack = StackOf(c.spec);
        std::optional<double> period;
        if (c.period > 0)
            period = c.period;
        const StackOutcome checked = CheckDecodeStack(stack, c.knownBits, period);
        EXPECT_EQ(checked.failure, c.failure);
        EXPECT_NE(checked.error.find(c.says), std::string::npos) << checked.error;

        // In a decode beside a good stack, which still decodes.
        DecodeRequest request = RequestOf(lines, "uart:rx=1:format=ascii", c.period);
        request.input.knownBits = c.knownBits;
        request.stacks.insert(request.stacks.begin(), stack);
        const DecodeResult r = RunDecode(request);
        ASSERT_EQ(r.stacks.size(), 2u);
        EXPECT_EQ(r.stacks[0].failure, c.failure);
        EXPECT_NE(r.stacks[0].error.find(c.says), std::string::npos) << r.stacks[0].error;
        EXPECT_TRUE(r.stacks[0].annotations.empty());
        EXPECT_TRUE(r.AnyFailed());
        if (c.failure == DecodeFailure::NeedsRate || c.period > 1)
            continue; // the good stack needs the rate as much
        EXPECT_EQ(r.stacks[1].failure, DecodeFailure::None) << r.stacks[1].error;
    }
}

TEST(DecodeRefusals, StacksThatRunNeedNothingMore) {
    // A decoder that needs no rate runs without one; the check leaves no annotations.
    for (const char* spec : {"i2c:scl=0:sda=1", "i2c:scl=0:sda=1,eeprom24xx", "spi:clk=2"}) {
        SCOPED_TRACE(spec);
        const StackOutcome o = CheckDecodeStack(StackOf(spec), ~0u, std::nullopt);
        EXPECT_EQ(o.failure, DecodeFailure::None) << o.error;
        EXPECT_TRUE(o.annotations.empty());
    }
}

TEST(DecodeRefusals, StacksThatCannotBeResolved) {
    const struct {
        const char* spec;
        const char* says;
    } cases[] = {
        {"nosuchdecoder:x=1", "there is no decoder 'nosuchdecoder'"},
        {"../uart", "there is no decoder '../uart'"},
        {"uart:rx=32",
         "channel rx of uart is '32'; a channel is a bit of the sample word, 0 to 31"},
        {"uart:rx=-1", "channel rx of uart is '-1'"},
        {"uart:rx=one", "channel rx of uart is 'one'"},
        {"i2c:scl=0:sda=1,nosuchdecoder", "there is no decoder 'nosuchdecoder'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        std::vector<DecodeSpecStep> steps;
        std::string error;
        ASSERT_TRUE(ParseDecodeSpec(c.spec, steps, error)) << error;
        DecoderStack stack;
        EXPECT_FALSE(CDecoderLibrary::Resolve(steps, stack, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// The test decoder marks the line's first rising edge and raises at the second: its stack
// fails with what Python said and keeps what it gave before; the stack beside it, and the
// next decode, run as if nothing happened.
TEST(DecodeRefusals, ADecoderThatRaisesIsReportedAndDecodingGoesOn) {
    CLineWriter lines;
    const std::vector<uint64_t> starts = UartText(lines, 0, "Hi", kUartSamplesPerBit);
    DecodeRequest request = RequestOf(lines, "raiser:line=0", kMicrosecond);
    request.stacks.push_back(StackOf("uart:rx=0:format=ascii"));
    request.chunkSamples = 64;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const DecodeResult r = RunDecode(request);
        ASSERT_EQ(r.stacks.size(), 2u);
        const StackOutcome& raiser = r.stacks[0];
        EXPECT_EQ(raiser.failure, DecodeFailure::Raised);
        EXPECT_EQ(raiser.failedDecoder, "raiser");
        EXPECT_NE(raiser.error.find("raiser stopped with an error"), std::string::npos)
            << raiser.error;
        EXPECT_NE(raiser.error.find("ValueError"), std::string::npos) << raiser.error;
        EXPECT_NE(raiser.error.find("second edge at sample"), std::string::npos) << raiser.error;
        ASSERT_EQ(TextsOf(raiser, "edge").size(), 1u);
        // 'H' is 0x48: its first data bit is 0, so the line first rises after two data bits.
        EXPECT_GT(raiser.annotations[0].start, starts[0]);
        EXPECT_EQ(r.stacks[1].failure, DecodeFailure::None) << r.stacks[1].error;
        EXPECT_EQ(TextsOf(r.stacks[1], "rx-data"), (std::vector<std::string>{"H", "i"}));
    }
}

} // namespace
