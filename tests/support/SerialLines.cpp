// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SerialLines.h"

#include <cmath>

namespace {

// Draws UART, SPI and I2C traffic by setting levels and then holding them, so each call begins at
// the sample where the one before ended. UART edges are rounded from the frame's start instead of
// summed: at 8.68 samples per bit they fall 9, 17 and 26 samples in. I2cStart and I2cByte leave
// the clock low, which the next I2cByte or I2cStop builds on.
uint64_t At(uint64_t origin, double samplesPerBit, int bits) {
    return origin + static_cast<uint64_t>(std::llround(samplesPerBit * bits));
}

} // namespace

uint64_t UartFrame(CLineWriter& lines, int bit, uint8_t byte, double samplesPerBit, bool stopBit) {
    const uint64_t start = lines.Now();
    lines.Set(bit, false);
    lines.HoldUntil(At(start, samplesPerBit, 1));
    for (int k = 0; k < 8; ++k) {
        lines.Set(bit, ((byte >> k) & 1) != 0);
        // The start bit fills the first bit time, so data bit k ends at 2 + k: bit 7 ends at 9.
        lines.HoldUntil(At(start, samplesPerBit, 2 + k));
    }
    lines.Set(bit, stopBit);
    lines.HoldUntil(At(start, samplesPerBit, 10));
    // Adds no sample: a frame that follows at once pulls the line low before this level is held.
    lines.Set(bit, true);
    return start;
}

std::vector<uint64_t> UartText(CLineWriter& lines, int bit, const std::string& text,
                               double samplesPerBit) {
    lines.Set(bit, true);
    // Idle time gives the first start bit a falling edge.
    lines.HoldUntil(At(lines.Now(), samplesPerBit, 2));
    std::vector<uint64_t> starts;
    for (char c : text)
        starts.push_back(UartFrame(lines, bit, static_cast<uint8_t>(c), samplesPerBit));
    lines.HoldUntil(At(lines.Now(), samplesPerBit, 2));
    return starts;
}

void SpiTransfer(CLineWriter& lines, const SpiBits& bits, const std::vector<uint8_t>& mosi,
                 const std::vector<uint8_t>& miso, uint64_t halfClock) {
    lines.Set(bits.clk, false);
    lines.Set(bits.cs, true);
    lines.Hold(2 * halfClock);
    lines.Set(bits.cs, false);
    lines.Hold(halfClock);
    for (size_t n = 0; n < mosi.size(); ++n) {
        for (int k = 7; k >= 0; --k) {
            lines.Set(bits.mosi, ((mosi[n] >> k) & 1) != 0);
            // The length of mosi sets the byte count; a shorter miso reads as zeros.
            lines.Set(bits.miso, n < miso.size() && ((miso[n] >> k) & 1) != 0);
            lines.Hold(halfClock);
            lines.Set(bits.clk, true);
            lines.Hold(halfClock);
            lines.Set(bits.clk, false);
        }
    }
    lines.Hold(halfClock);
    lines.Set(bits.cs, true);
    lines.Hold(2 * halfClock);
}

void I2cStart(CLineWriter& lines, const I2cBits& bits, uint64_t quarter) {
    lines.Set(bits.scl, true);
    lines.Set(bits.sda, true);
    lines.Hold(2 * quarter);
    lines.Set(bits.sda, false); // falls while the clock is high
    lines.Hold(quarter);
    lines.Set(bits.scl, false);
    lines.Hold(quarter);
}

void I2cByte(CLineWriter& lines, const I2cBits& bits, uint8_t byte, bool ack, uint64_t quarter) {
    // k = 8 sends bit 7, k = 1 sends bit 0, and k = 0 is the acknowledge.
    for (int k = 8; k >= 0; --k) {
        // The ninth bit is the receiver's: low acknowledges.
        const bool level = k > 0 ? ((byte >> (k - 1)) & 1) != 0 : !ack;
        // sda changes only while scl is low; otherwise it would read as a start or stop.
        lines.Set(bits.sda, level);
        lines.Hold(quarter);
        lines.Set(bits.scl, true);
        lines.Hold(2 * quarter);
        lines.Set(bits.scl, false);
        lines.Hold(quarter);
    }
}

void I2cStop(CLineWriter& lines, const I2cBits& bits, uint64_t quarter) {
    // sda must be low before the clock rises, so that its own rise can mark the stop.
    lines.Set(bits.sda, false);
    lines.Hold(quarter);
    lines.Set(bits.scl, true);
    lines.Hold(quarter);
    lines.Set(bits.sda, true); // rises while the clock is high
    lines.Hold(2 * quarter);
}
