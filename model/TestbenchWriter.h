// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The VHDL testbench export: the first signal replayed one value per clock edge, every other
// signal a slice of it. Whatever the signals hold, the text analyses, elaborates and runs: a
// value is written as the literal its declaration accepts, a name that is no identifier as an
// extended identifier, and a slice only for the bits of the first signal that exist. It
// streams: its memory does not grow with the number of values or the width of a field.
// User-interface thread (or any thread that owns the signal list).

#include "model/Signal.h"

#include <string>

class COutStream;

class CTestbenchWriter {
public:
    // Writes the testbench (CR LF line ends, names in the 8-bit code page). An empty list has
    // no signal to drive: false with "Encountered an improper argument.", nothing written.
    static bool Stream(const SignalList& list, COutStream& out, std::string& error);
    // The whole text in memory.
    static bool Build(const SignalList& list, std::string& text, std::string& error);
    // Streams into path, which is replaced only when all of it was written; false with a
    // message when the list is empty (no file is created) or the file cannot be written.
    static bool Write(const SignalList& list, const std::string& path, std::string& error);
};
