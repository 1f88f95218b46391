// SPDX-License-Identifier: GPL-3.0-or-later
// Captures drawn in the tests, each with a fault a decoder must see, decode to the annotations
// the bus carries, at the samples where it carries them.

#include "decode/DecodeRun.h"
#include "tests/decode/DecodeTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Texts = std::vector<std::string>;

constexpr double kMicrosecond = 1e-6;
constexpr double kUartSamplesPerBit = 1e6 / 115200; // 115200 baud at 1 MHz

// The class ids and first texts of every annotation but the single bits', in order.
std::vector<std::pair<std::string, std::string>> Events(const StackOutcome& o) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Annotation& a : o.annotations)
        if (o.ClassId(a) != "bit" && o.ClassId(a).find("-bits") == std::string::npos)
            out.emplace_back(o.ClassId(a), a.texts.empty() ? "" : a.texts[0]);
    return out;
}

// A frame whose stop bit stays low among good ones, on a line that is not bit 0.
TEST(DecodeProtocols, UartBytesAndAFrameError) {
    CLineWriter lines;
    std::vector<uint64_t> starts = UartText(lines, 5, "Hello", kUartSamplesPerBit);
    const uint64_t bad = UartFrame(lines, 5, 'X', kUartSamplesPerBit, false);
    lines.Hold(20);
    const std::vector<uint64_t> after = UartText(lines, 5, "!", kUartSamplesPerBit);
    starts.push_back(bad);
    starts.push_back(after[0]);

    const DecodeResult r = RunDecode(RequestOf(lines, "uart:rx=5:format=ascii", kMicrosecond));
    ASSERT_EQ(r.stacks.size(), 1u);
    const StackOutcome& uart = r.stacks[0];
    ASSERT_EQ(uart.failure, DecodeFailure::None) << uart.error;
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(TextsOf(uart, "rx-data"), (Texts{"H", "e", "l", "l", "o", "X", "!"}));

    // Each start bit from the sample its edge falls on, one bit long.
    const std::vector<Annotation> startBits = OfClass(uart, "rx-start");
    ASSERT_EQ(startBits.size(), starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        EXPECT_EQ(startBits[k].start, starts[k]) << k;
        EXPECT_EQ(startBits[k].end, starts[k] + 9) << k;
    }
    // The frame error, and only there: in the stop bit of X.
    const std::vector<Annotation> errors = OfClass(uart, "rx-warnings");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].texts.front(), "Frame error");
    EXPECT_GT(errors[0].start, bad + 9 * 8);
    EXPECT_LT(errors[0].end, after[0]);

    // Every annotation is the decoder's own, with the row its class is shown in.
    const DecoderInfo& info = uart.decoders.at(0);
    EXPECT_EQ(info.id, "uart");
    for (const Annotation& a : uart.annotations) {
        EXPECT_EQ(a.step, 0);
        ASSERT_GE(a.row, 0);
        const std::vector<int32_t>& shown = info.rows.at(size_t(a.row)).classes;
        EXPECT_NE(std::find(shown.begin(), shown.end(), a.annClass), shown.end());
    }
    const Annotation data = OfClass(uart, "rx-data").front();
    EXPECT_EQ(info.rows.at(size_t(data.row)).id, "rx-data");
}

TEST(DecodeProtocols, SpiBothDirections) {
    CLineWriter lines(false);
    SpiTransfer(lines, SpiBits{0, 1, 2, 3}, {0xA5, 0x3C}, {0x5A, 0xC3}, 4);
    const DecodeResult r =
        RunDecode(RequestOf(lines, "spi:clk=0:mosi=1:miso=2:cs=3", kMicrosecond));
    const StackOutcome& spi = r.stacks.at(0);
    ASSERT_EQ(spi.failure, DecodeFailure::None) << spi.error;
    EXPECT_EQ(TextsOf(spi, "mosi-data"), (Texts{"A5", "3C"}));
    EXPECT_EQ(TextsOf(spi, "miso-data"), (Texts{"5A", "C3"}));
    EXPECT_EQ(TextsOf(spi, "mosi-transfer"), (Texts{"A5 3C"}));
    // Chip select falls at sample 8 (two half clocks of idle); the first rising edge comes
    // a half clock later plus the first bit's half clock, and each byte is eight clocks.
    const Annotation first = OfClass(spi, "mosi-data").at(0);
    EXPECT_EQ(first.start, 16u);
    EXPECT_EQ(first.end, 80u);
    EXPECT_EQ(OfClass(spi, "mosi-transfer").at(0).start, 8u);
}

TEST(DecodeProtocols, I2cWriteEndingInANak) {
    const I2cBits bits{4, 6};
    CLineWriter lines;
    lines.Hold(10);
    I2cStart(lines, bits, 5);
    I2cByte(lines, bits, 0x50 << 1, true, 5);
    I2cByte(lines, bits, 0x12, true, 5);
    const uint64_t lastByte = lines.Now();
    I2cByte(lines, bits, 0x34, false, 5);
    I2cStop(lines, bits, 5);
    const DecodeResult r = RunDecode(RequestOf(lines, "i2c:scl=4:sda=6", kMicrosecond));
    const StackOutcome& i2c = r.stacks.at(0);
    ASSERT_EQ(i2c.failure, DecodeFailure::None) << i2c.error;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"start", "Start"},
        {"address-write", "Write"},
        {"address-write", "Address write: 50"},
        {"ack", "ACK"},
        {"data-write", "Data write: 12"},
        {"ack", "ACK"},
        {"data-write", "Data write: 34"},
        {"nack", "NACK"},
        {"stop", "Stop"},
    };
    EXPECT_EQ(Events(i2c), expected);
    // The NAK runs from the last byte's ninth rising clock edge (a quarter period into the
    // byte, then 20 samples a clock) for one clock period.
    const Annotation nak = OfClass(i2c, "nack").at(0);
    EXPECT_EQ(nak.start, lastByte + 5 + 8 * 20);
    EXPECT_EQ(nak.end, lastByte + 5 + 9 * 20);
}

// A decoder on top of another gets what the one below gives; the annotations of both come
// back, each with its own decoder.
TEST(DecodeProtocols, StackedDecoderReadsTheOneBelow) {
    const I2cBits bits{0, 1};
    CLineWriter lines;
    lines.Hold(10);
    I2cStart(lines, bits, 5);
    I2cByte(lines, bits, 0x50 << 1, true, 5);
    I2cByte(lines, bits, 0x02, true, 5);
    I2cByte(lines, bits, 0xAB, true, 5);
    I2cByte(lines, bits, 0xCD, true, 5);
    I2cStop(lines, bits, 5);
    lines.Hold(10);
    const DecodeResult r = RunDecode(RequestOf(lines, "i2c:scl=0:sda=1,eeprom24xx", kMicrosecond));
    const StackOutcome& stack = r.stacks.at(0);
    ASSERT_EQ(stack.failure, DecodeFailure::None) << stack.error;
    ASSERT_EQ(stack.decoders.size(), 2u);
    EXPECT_EQ(TextsOf(stack, "data-write"),
              (Texts{"Data write: 02", "Data write: AB", "Data write: CD"}));
    EXPECT_EQ(TextsOf(stack, "page-write"), (Texts{"Page write (addr=02, 2 bytes): AB CD"}));
    for (const Annotation& a : stack.annotations)
        EXPECT_EQ(stack.DecoderId(a), a.step == 0 ? "i2c" : "eeprom24xx");
    EXPECT_FALSE(OfClass(stack, "data-byte").empty());
}

// The same decode over chunks of one sample and of the whole capture gives the same
// annotations: chunk edges are invisible to the decoders.
TEST(DecodeProtocols, ChunkSizeChangesNothing) {
    CLineWriter lines;
    UartText(lines, 0, "chunks", kUartSamplesPerBit);
    DecodeRequest request = RequestOf(lines, "uart:rx=0:format=ascii", kMicrosecond);
    request.chunkSamples = 1u << 20;
    const DecodeResult whole = RunDecode(request);
    request.chunkSamples = 7;
    const DecodeResult small = RunDecode(request);
    ASSERT_EQ(TextsOf(whole.stacks.at(0), "rx-data"), (Texts{"c", "h", "u", "n", "k", "s"}));
    ASSERT_EQ(whole.stacks[0].annotations.size(), small.stacks.at(0).annotations.size());
    for (size_t k = 0; k < whole.stacks[0].annotations.size(); ++k) {
        const Annotation& a = whole.stacks[0].annotations[k];
        const Annotation& b = small.stacks[0].annotations[k];
        EXPECT_EQ(std::tie(a.start, a.end, a.annClass, a.texts),
                  std::tie(b.start, b.end, b.annClass, b.texts));
    }
}

} // namespace
