// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SamplePattern.h"

#include <array>
#include <cmath>

namespace {

// Computes the words of a simulated capture from the pattern, capture number and sample index,
// with a sine table built once as the only stored data. WordOf defines the word of each pattern,
// SimSampleWord picks the pattern at run time, and SimSampleByte cuts one byte out of the word.
// FillSimBytes uses word loops for aligned four-byte samples and goes byte by byte otherwise. Both
// routes must give the same bytes, so a change to the mixed word in WordOf has to be made in
// FillMixedWords too.
constexpr uint64_t kBitSamples = 8;
constexpr uint64_t kFrameBits = 12; // start, 8 data, stop, 2 idle
constexpr uint64_t kSinePeriod = 256;

// A table keeps the sine exact across calls and cheap enough for free-running captures.
const std::array<uint16_t, kSinePeriod>& SineTable() {
    // Built on the first call; C++ guarantees that threads arriving together wait for one
    // initialisation. Values run from 1 at k = 192 to 4095 at k = 64, so they fit in 12 bits.
    static const std::array<uint16_t, kSinePeriod> table = [] {
        std::array<uint16_t, kSinePeriod> t{};
        const double pi = std::acos(-1.0);
        for (uint64_t k = 0; k < kSinePeriod; ++k)
            t[k] = static_cast<uint16_t>(
                std::lround(2048.0 + 2047.0 * std::sin(2.0 * pi * double(k) / kSinePeriod)));
        return t;
    }();
    return table;
}

// The capture's phase shift is added after the slowdown, so it is 8 table steps at either speed.
// For n = 1, index 8 and slowdown 4 the entry is 8 / 4 + 8 = 10.
uint32_t Sine12(const uint16_t* sine, uint16_t n, uint64_t index, uint64_t slowdown) {
    return sine[(index / slowdown + uint64_t(n) * 8) % kSinePeriod];
}

struct SerialState {
    uint32_t line;
    uint32_t byte;
};

// For n = 1, index 112 is bit 14, which is position 2 of frame 1. That frame carries byte 2, and
// position 2 sends its bit 1, so the line is 1.
SerialState Serial(uint16_t n, uint64_t index) {
    uint64_t bit = index / kBitSamples;
    uint64_t frame = bit / kFrameBits;
    uint64_t pos = bit % kFrameBits;
    uint32_t byte = static_cast<uint32_t>((frame + n) & 0xFF);
    // Positions 9 to 11, the stop and idle bits, keep this level.
    uint32_t line = 1;
    if (pos == 0)
        line = 0;
    else if (pos <= 8)
        line = (byte >> (pos - 1)) & 1;
    return {line, byte};
}

// One word per pattern, as a template so that filling a payload picks the pattern once
// instead of once per word: free running at full rate spends most of its user time here.
template <SimPattern P> uint32_t WordOf(const uint16_t* sine, uint16_t n, uint64_t index) {
    if constexpr (P == SimPattern::Counter) {
        return static_cast<uint32_t>(index + n);
    } else if constexpr (P == SimPattern::Walking) {
        return uint32_t(1) << ((index + n) % 32);
    } else if constexpr (P == SimPattern::Serial) {
        SerialState s = Serial(n, index);
        return s.line | (s.byte << 8);
    } else if constexpr (P == SimPattern::Sine) {
        return Sine12(sine, n, index, 1) | (Sine12(sine, n, index, 4) << 16);
    } else {
        uint32_t word = static_cast<uint32_t>((index + n) & 0xFF);
        word |= static_cast<uint32_t>(index & 1) << 8;
        // For n = 5 and index 8 the step is (2 + 5) % 7 = 0, which sets bit 9.
        word |= (uint32_t(1) << ((index / 4 + n) % 7)) << 9;
        word |= Serial(n, index).line << 16;
        word |= static_cast<uint32_t>(n & 7) << 17;
        word |= Sine12(sine, n, index, 1) << 20;
        return word;
    }
}

// The mixed word again, stepped from one sample to the next without a division: the default
// pattern is what the receive benchmark streams at full rate.
void FillMixedWords(uint16_t n, uint64_t index, uint8_t* out, size_t words) {
    const uint16_t* sine = SineTable().data();
    // The divisions of WordOf are done once here, for the first index; the loop then carries each
    // remainder forward.
    uint32_t counter = uint32_t((index + n) & 0xFF);
    uint32_t quarter = uint32_t(index % 4);
    uint32_t walk = uint32_t((index / 4 + n) % 7);
    uint32_t bitSample = uint32_t(index % kBitSamples);
    uint64_t bit = index / kBitSamples;
    uint32_t pos = uint32_t(bit % kFrameBits);
    uint32_t byte = uint32_t((bit / kFrameBits + n) & 0xFF);
    uint32_t phase = uint32_t((index + uint64_t(n) * 8) % kSinePeriod);
    const uint32_t number = uint32_t(n & 7) << 17;
    for (size_t j = 0; j < words; ++j) {
        uint32_t line = pos == 0 ? 0 : pos <= 8 ? (byte >> (pos - 1)) & 1 : 1;
        uint32_t w = counter | (uint32_t(index + j) & 1) << 8 | (uint32_t(1) << walk) << 9 |
                     line << 16 | number | uint32_t(sine[phase]) << 20;
        out[4 * j] = uint8_t(w);
        out[4 * j + 1] = uint8_t(w >> 8);
        out[4 * j + 2] = uint8_t(w >> 16);
        out[4 * j + 3] = uint8_t(w >> 24);

        counter = (counter + 1) & 0xFF;
        phase = (phase + 1) % kSinePeriod;
        // The count starts at index % 4, so a fill that begins inside a step still moves on at the
        // right sample: from index 6 it starts at 2 and steps after two words.
        if (++quarter == 4) {
            quarter = 0;
            walk = walk == 6 ? 0 : walk + 1;
        }
        // The byte changes only after 12 full bits of 8 samples, which keeps it constant for a
        // whole frame.
        if (++bitSample == kBitSamples) {
            bitSample = 0;
            if (++pos == kFrameBits) {
                pos = 0;
                byte = (byte + 1) & 0xFF;
            }
        }
    }
}

template <SimPattern P>
void FillWords(uint16_t n, uint64_t firstIndex, uint8_t* out, size_t words) {
    const uint16_t* sine = SineTable().data();
    for (size_t j = 0; j < words; ++j) {
        uint32_t w = WordOf<P>(sine, n, firstIndex + j);
        // Storing by shifts, lowest byte first, gives the same layout whatever the byte order of
        // the machine.
        out[4 * j] = uint8_t(w);
        out[4 * j + 1] = uint8_t(w >> 8);
        out[4 * j + 2] = uint8_t(w >> 16);
        out[4 * j + 3] = uint8_t(w >> 24);
    }
}

} // namespace

// The match is exact and case-sensitive; an unknown name leaves *pattern untouched.
bool ParseSimPattern(const std::string& name, SimPattern* pattern) {
    static const struct {
        const char* name;
        SimPattern pattern;
    } names[] = {{"counter", SimPattern::Counter},
                 {"walking", SimPattern::Walking},
                 {"serial", SimPattern::Serial},
                 {"sine", SimPattern::Sine},
                 {"mixed", SimPattern::Mixed}};
    for (const auto& entry : names) {
        if (name == entry.name) {
            *pattern = entry.pattern;
            return true;
        }
    }
    return false;
}

const char* SimPatternName(SimPattern pattern) {
    switch (pattern) {
    case SimPattern::Counter:
        return "counter";
    case SimPattern::Walking:
        return "walking";
    case SimPattern::Serial:
        return "serial";
    case SimPattern::Sine:
        return "sine";
    case SimPattern::Mixed:
        return "mixed";
    }
    return "mixed";
}

uint32_t SimSampleWord(SimPattern pattern, uint16_t n, uint64_t index) {
    const uint16_t* sine = SineTable().data();
    switch (pattern) {
    case SimPattern::Counter:
        return WordOf<SimPattern::Counter>(sine, n, index);
    case SimPattern::Walking:
        return WordOf<SimPattern::Walking>(sine, n, index);
    case SimPattern::Serial:
        return WordOf<SimPattern::Serial>(sine, n, index);
    case SimPattern::Sine:
        return WordOf<SimPattern::Sine>(sine, n, index);
    case SimPattern::Mixed:
        break;
    }
    return WordOf<SimPattern::Mixed>(sine, n, index);
}

uint8_t SimSampleByte(SimPattern pattern, uint16_t n, int b6, uint64_t offset) {
    // The low b6 bits of the offset are the position within a sample and the rest is the sample
    // index. With b6 = 3, offset 18 is byte 2 of sample 2, while offsets 20 to 23 are its zero
    // padding.
    uint64_t k = offset & ((uint64_t(1) << b6) - 1);
    if (k >= 4)
        return 0;
    uint32_t word = SimSampleWord(pattern, n, offset >> b6);
    return static_cast<uint8_t>(word >> (8 * k));
}

void FillSimBytes(SimPattern pattern, uint16_t n, int b6, uint64_t offset, uint8_t* out,
                  size_t count) {
    // The word loops can neither start nor stop inside a word, so sample size, offset and count
    // must all fit four-byte words. Offset 1024 with count 1024 becomes 256 words from sample 256.
    if (b6 == 2 && offset % 4 == 0 && count % 4 == 0) {
        const uint64_t first = offset / 4;
        const size_t words = count / 4;
        switch (pattern) {
        case SimPattern::Counter:
            return FillWords<SimPattern::Counter>(n, first, out, words);
        case SimPattern::Walking:
            return FillWords<SimPattern::Walking>(n, first, out, words);
        case SimPattern::Serial:
            return FillWords<SimPattern::Serial>(n, first, out, words);
        case SimPattern::Sine:
            return FillWords<SimPattern::Sine>(n, first, out, words);
        case SimPattern::Mixed:
            return FillMixedWords(n, first, out, words);
        }
    }
    for (size_t j = 0; j < count; ++j)
        out[j] = SimSampleByte(pattern, n, b6, offset + j);
}
