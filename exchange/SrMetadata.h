// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "metadata" member of a sigrok session file: an INI text with a [global] section and one
// [device N] section per device, of which the first with a capture file is the capture. Pure
// functions, any thread; the reader takes any bytes (the fuzz target feeds it) and believes
// nothing it cannot check here: counts and sizes are bounded, channel numbers lie within the
// channel count, and the unit size holds the channels.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SrChannel {
    int32_t index = 0; // 0-based: probe1 is channel 0, bit 0 of the sample word
    std::string name;
};

struct SrMetadata {
    std::string captureFile; // "logic-1": the chunks are logic-1-1, logic-1-2, ...
    int32_t totalProbes = 0; // logic channels
    int32_t unitSize = 0;    // bytes of one sample, 1 to 4 where there are channels
    uint64_t sampleRate = 0; // in Hz; 0 when the file has none
    int32_t totalAnalog = 0;
    std::vector<SrChannel> channels; // in channel order
};

// The most logic channels a document's 32-bit sample word holds.
inline constexpr int32_t kSrMaxChannels = 32;

// Reads text into meta. False with a message for a text that is no metadata a sample word
// can hold: no device with a capture file, more than 32 logic channels, a unit size that is
// not 1 to 4 bytes or cannot hold the channels, a channel outside the count.
bool ParseSrMetadata(std::string_view text, SrMetadata& meta, std::string& error);

// The metadata text of meta, as sigrok writes it (version 2).
std::string FormatSrMetadata(const SrMetadata& meta);

// A rate as sigrok writes and reads it: "100 MHz", "1 kHz", "44100 Hz"; 0 for text that is not
// one (a rate of 0 is none either).
std::string FormatSrRate(uint64_t hz);
uint64_t ParseSrRate(std::string_view text);
