// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Captures made for decoder tests: serial buses drawn a sample at a time on bits of the 32-bit
// sample word, with the faults a decoder must see (a frame without its stop bit, a byte
// nobody acknowledges). Test thread only.

#include <cstdint>
#include <string>
#include <vector>

// The capture so far, and the level each line holds from here on.
class CLineWriter {
public:
    // Every line starts at level (bit set for true).
    explicit CLineWriter(bool level = true) : m_levels(level ? 0xFFFFFFFFu : 0u) {}

    void Set(int bit, bool level) {
        m_levels = level ? m_levels | (1u << bit) : m_levels & ~(1u << bit);
    }
    // Holds the current levels until the capture has sample samples.
    void HoldUntil(uint64_t sample) {
        while (m_words.size() < sample)
            m_words.push_back(m_levels);
    }
    void Hold(uint64_t samples) { HoldUntil(m_words.size() + samples); }
    uint64_t Now() const { return m_words.size(); }
    const std::vector<uint32_t>& Words() const { return m_words; }

private:
    uint32_t m_levels;
    std::vector<uint32_t> m_words;
};

// One UART frame on bit, 8 data bits least significant first, no parity, one stop bit, with
// each bit's edge where the ideal bit time falls (no drift over a long text). Returns the
// sample of the start bit's falling edge. stopBit false draws the stop bit low: a frame error.
uint64_t UartFrame(CLineWriter& lines, int bit, uint8_t byte, double samplesPerBit,
                   bool stopBit = true);
// Frames of text back to back after an idle of two bit times; the start edge of each.
std::vector<uint64_t> UartText(CLineWriter& lines, int bit, const std::string& text,
                               double samplesPerBit);

// SPI mode 0 (clock idle low, data taken on the rising edge), most significant bit first,
// chip select low around all the bytes. halfClock samples for each clock level.
struct SpiBits {
    int clk = 0;
    int mosi = 1;
    int miso = 2;
    int cs = 3;
};
void SpiTransfer(CLineWriter& lines, const SpiBits& bits, const std::vector<uint8_t>& mosi,
                 const std::vector<uint8_t>& miso, uint64_t halfClock);

// I2C: the lines idle high (open drain); quarter is a quarter of the clock period.
struct I2cBits {
    int scl = 0;
    int sda = 1;
};
void I2cStart(CLineWriter& lines, const I2cBits& bits, uint64_t quarter);
// Eight bits most significant first, then the ninth clock with sda low (ack) or left high.
void I2cByte(CLineWriter& lines, const I2cBits& bits, uint8_t byte, bool ack, uint64_t quarter);
void I2cStop(CLineWriter& lines, const I2cBits& bits, uint64_t quarter);
