// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The content of a simulated capture: pure functions of (pattern, capture number, sample
// index), so that tests and benchmarks can check every received byte without keeping the
// capture that was sent. Any thread may call them.
//
// Samples are 32-bit words; a capture with 2^b6 bytes per sample carries the low 2^b6 bytes
// of each word little-endian (b6 < 2), or the word followed by zero bytes (b6 > 2).
//
// Word layout of each pattern, for capture number n and sample index i:
//   counter  the whole word counts: i + n.
//   walking  one bit set, walking up: bit (i + n) mod 32.
//   serial   bit 0 a UART-like line: frames of a start bit (0), 8 data bits LSB first and a
//            stop bit (1), then two idle bits (1), each bit 8 samples long, so a frame
//            lasts 96 samples; frame f carries the byte (f + n) mod 256.
//            bits 8-15 the byte of the frame being sent; other bits 0.
//   sine     bits 0-11 a 12-bit sine (midpoint 2048, amplitude 2047, period 256 samples,
//            phase advanced by 8 samples per capture); bits 16-27 the same sine with a period
//            of 1024 samples; other bits 0.
//   mixed    bits 0-7   an 8-bit counter, (i + n) mod 256
//            bit  8     a clock toggling every sample (i mod 2)
//            bits 9-15  walking ones across 7 bits, one step every 4 samples, start n mod 7
//            bit  16    the serial line of the serial pattern
//            bits 17-19 the capture number mod 8, constant within a capture
//            bits 20-31 the 12-bit sine of the sine pattern (period 256)

#include <cstddef>
#include <cstdint>
#include <string>

enum class SimPattern { Counter, Walking, Serial, Sine, Mixed };

// Accepts "counter", "walking", "serial", "sine" and "mixed".
bool ParseSimPattern(const std::string& name, SimPattern* pattern);
const char* SimPatternName(SimPattern pattern);

uint32_t SimSampleWord(SimPattern pattern, uint16_t captureNumber, uint64_t index);

// Byte `offset` of a capture of this pattern with 2^b6 bytes per sample.
uint8_t SimSampleByte(SimPattern pattern, uint16_t captureNumber, int b6, uint64_t offset);

// Writes `count` bytes of the capture starting at byte `offset` into `out`.
void FillSimBytes(SimPattern pattern, uint16_t captureNumber, int b6, uint64_t offset, uint8_t* out,
                  size_t count);
