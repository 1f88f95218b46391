#pragma once
// The text export: a header line of signal names, then one comma-separated line per sample
// of the last signal, each value in its own signal's radix. User-interface thread (or any
// thread that owns the signal list).

#include "model/Signal.h"

#include <string>

class CTextWriter {
public:
    // Builds the text (CR LF line ends, everything in the 8-bit code page). An empty list
    // gives an empty text; a signal without a value for a row gives an empty field.
    static void Build(const SignalList& signals, std::string& text);
    // Builds and writes path; false with a message when the file cannot be created or written.
    static bool Write(const SignalList& signals, const std::string& path, std::string& error);
};
