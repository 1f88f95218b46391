#pragma once
// The sample words the drawing benchmarks capture: the low 16 bits count, so their lanes toggle
// at every rate from each sample to every 32768th, and the upper half is noise. Zoomed out,
// some rows are dense blocks and others long labelled runs.

#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint32_t> CounterWords(int64_t n, unsigned seed = 7) {
    std::vector<uint32_t> words(static_cast<size_t>(n));
    std::mt19937 rng(seed);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint32_t>(i & 0xFFFF) | (rng() & 0xFFFF0000u);
    }
    return words;
}
