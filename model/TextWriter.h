// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text export: a header line of signal names, then one comma-separated line per sample
// of the last signal, each value in its own signal's radix. It streams: its memory does not
// grow with the number of rows or the width of a field. User-interface thread (or any thread
// that owns the signal list).

#include "model/Signal.h"

#include <string>

class COutStream;

class CTextWriter {
public:
    // Writes the text (CR LF line ends, everything in the 8-bit code page). An empty list
    // gives an empty text; a signal without a value for a row, or with a radix outside 0..3,
    // gives an empty field.
    static void Stream(const SignalList& list, COutStream& out);
    // The whole text in memory.
    static void Build(const SignalList& list, std::string& text);
    // Streams into path, which is replaced only when all of it was written; false with a
    // message when the file cannot be created or written.
    static bool Write(const SignalList& list, const std::string& path, std::string& error);
};
