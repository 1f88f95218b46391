// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A WaveDrom timing diagram (its JSON, WaveJSON) of a span of samples, for bug reports and
// design notes: one "signal" entry per signal in list order, one column a sample. A one-bit
// signal is a wave of 0 and 1 with '.' where a sample repeats the one before; a wider one is
// a data wave, '=' where its value changes, with the values in its radix in "data"; a sample
// a signal has no value for is 'x'. The markers inside the span are the nodes A and B of a
// lane of their own, joined by an arrow. User-interface thread, or any that owns the list.

#include "model/Signal.h"

#include <cstdint>
#include <optional>
#include <string>

// WaveDrom draws one column a sample: beyond this a diagram is no longer read.
inline constexpr int64_t kWaveDromMaxSamples = 512;

struct WaveDromSpan {
    int64_t first = 0; // the first sample drawn
    int64_t last = 0;  // the last, included
    std::optional<int64_t> marker1;
    std::optional<int64_t> marker2;
};

// The diagram of span; false with a message for a span that is empty, starts before sample 0
// or holds more than kWaveDromMaxSamples samples.
bool WaveDromJson(const SignalList& list, const WaveDromSpan& span, std::string& json,
                  std::string& error);

// The same written to path; false with a message when the span is refused or the file cannot
// be written (an existing file then stays as it was).
bool WriteWaveDrom(const SignalList& list, const WaveDromSpan& span, const std::string& path,
                   std::string& error);
