// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sample words the drawing benchmarks capture: the low 16 bits count, so their lanes toggle
// at every rate from each sample to every 32768th, and the upper half is noise. Zoomed out,
// some rows are dense blocks and others long labelled runs.

#include "model/CaptureView.h"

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

// A capture of 32-bit words as the engine hands it over, its trigger in the middle; the words
// must outlive it.
inline CaptureView CaptureOf(const std::vector<uint32_t>& words) {
    CaptureView capture;
    capture.data = reinterpret_cast<const uint8_t*>(words.data());
    capture.bytes = words.size() * sizeof(uint32_t);
    capture.samples = static_cast<int32_t>(words.size());
    capture.bitsPerSample = 32;
    capture.triggerIndex = capture.samples / 2;
    return capture;
}
