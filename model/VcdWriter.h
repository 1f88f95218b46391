// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Value Change Dump export (four-state VCD, as simulators and waveform viewers read it):
// one wire per signal in list order under the module scope "korvane", one timestamp per
// sample, a value written only where it changes. It streams to the file through a small
// buffer, so its memory does not grow with the capture, and a failed export leaves no file
// (an existing one stays as it was). User-interface thread, or any thread that owns the list.
//
// The dump: every signal's first value at #0 under $dumpvars; then a timestamp only where some
// signal changes, with only the signals that changed; a signal with fewer values than the
// longest goes to x after its last value, one without values stays x; a last timestamp equal
// to the longest signal's length closes the dump. A wire is as wide as its field (32 bits for
// the whole word; a width below 1 or above 32, as a file may hold, is written as 1 or 32), and
// its values are the signal's own values cut to that width. Radix and the analog presentation
// do not matter. Reference names and identifier codes: model/VcdNames.h.
//
// With one wire per bit, a signal wider than one bit becomes one one-bit wire per bit, lowest
// bit first, named after the signal with the bit's number (data_3), by the same naming rules:
// for readers that take no wider wires (sigrok's VCD input refuses a bus and then reads
// nothing at all).

#include "model/Signal.h"
#include "model/VcdNames.h"

#include <string>

enum class VcdWires { PerSignal, OnePerBit };

class CVcdWriter {
public:
    // Writes the dump of signals to path with one sample lasting period; false with a message
    // when the file cannot be created or written.
    static bool Write(const SignalList& list, const std::string& path, std::string& error,
                      const SamplePeriod& period = {}, VcdWires wires = VcdWires::PerSignal);
};
