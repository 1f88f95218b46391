// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sample words the drawing benchmarks capture: the low 16 bits count, so their lanes toggle
// at every rate from each sample to every 32768th, and the upper half is noise. Zoomed out,
// some rows are dense blocks and others long labelled runs.

#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"

#include <cstdint>
#include <memory>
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

// The drawing benchmarks' document: 8 buses of 8 bits, expanded, over the counter and the
// noise, and 24 one-bit lanes over the bits of both, holding a capture of n counter words.
inline std::shared_ptr<CKorvaneDoc> BusesAndLanesDocument(int64_t n) {
    auto doc = std::make_shared<CKorvaneDoc>();
    doc->RemoveAllSignals();
    const auto add = [&](int32_t firstBit, int32_t numBits) {
        CSignal* s = &doc->AppendSignal();
        s->SetField(firstBit, numBits);
        s->m_expanded = true;
    };
    for (int k = 0; k < 8; ++k) {
        add(3 * k, 8);
    }
    for (int k = 0; k < 24; ++k) {
        add(k + 8 * (k / 12), 1);
    }
    const std::vector<uint32_t> words = CounterWords(n);
    doc->TakeCapture(CaptureOf(words));
    return doc;
}
