#include "sim/SamplePattern.h"

#include <array>
#include <cmath>

namespace {

constexpr uint64_t kBitSamples = 8;
constexpr uint64_t kFrameBits = 12; // start, 8 data, stop, 2 idle
constexpr uint64_t kSinePeriod = 256;

// A table keeps the sine exact across calls and cheap enough for free-running captures.
const std::array<uint16_t, kSinePeriod>& SineTable() {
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

uint32_t Sine12(uint16_t n, uint64_t index, uint64_t slowdown) {
    uint64_t phase = (index / slowdown + uint64_t(n) * 8) % kSinePeriod;
    return SineTable()[phase];
}

struct SerialState {
    uint32_t line;
    uint32_t byte;
};

SerialState Serial(uint16_t n, uint64_t index) {
    uint64_t bit = index / kBitSamples;
    uint64_t frame = bit / kFrameBits;
    uint64_t pos = bit % kFrameBits;
    uint32_t byte = static_cast<uint32_t>((frame + n) & 0xFF);
    uint32_t line = 1;
    if (pos == 0)
        line = 0;
    else if (pos <= 8)
        line = (byte >> (pos - 1)) & 1;
    return {line, byte};
}

} // namespace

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
    switch (pattern) {
    case SimPattern::Counter:
        return static_cast<uint32_t>(index + n);
    case SimPattern::Walking:
        return uint32_t(1) << ((index + n) % 32);
    case SimPattern::Serial: {
        SerialState s = Serial(n, index);
        return s.line | (s.byte << 8);
    }
    case SimPattern::Sine:
        return Sine12(n, index, 1) | (Sine12(n, index, 4) << 16);
    case SimPattern::Mixed:
        break;
    }
    uint32_t word = static_cast<uint32_t>((index + n) & 0xFF);
    word |= static_cast<uint32_t>(index & 1) << 8;
    word |= (uint32_t(1) << ((index / 4 + n) % 7)) << 9;
    word |= Serial(n, index).line << 16;
    word |= static_cast<uint32_t>(n & 7) << 17;
    word |= Sine12(n, index, 1) << 20;
    return word;
}

uint8_t SimSampleByte(SimPattern pattern, uint16_t n, int b6, uint64_t offset) {
    uint64_t k = offset & ((uint64_t(1) << b6) - 1);
    if (k >= 4)
        return 0;
    uint32_t word = SimSampleWord(pattern, n, offset >> b6);
    return static_cast<uint8_t>(word >> (8 * k));
}

void FillSimBytes(SimPattern pattern, uint16_t n, int b6, uint64_t offset, uint8_t* out,
                  size_t count) {
    if (b6 == 2 && offset % 4 == 0 && count % 4 == 0) {
        // The common case, word by word: free running spends its time here.
        for (size_t j = 0; j < count; j += 4) {
            uint32_t w = SimSampleWord(pattern, n, (offset + j) / 4);
            out[j] = uint8_t(w);
            out[j + 1] = uint8_t(w >> 8);
            out[j + 2] = uint8_t(w >> 16);
            out[j + 3] = uint8_t(w >> 24);
        }
        return;
    }
    for (size_t j = 0; j < count; ++j)
        out[j] = SimSampleByte(pattern, n, b6, offset + j);
}
