#pragma once
// The VHDL testbench export: the first signal replayed one value per clock edge, every other
// signal a slice of it. The text is built in memory and the file written only when it is
// whole. User-interface thread (or any thread that owns the signal list).

#include "model/Signal.h"

#include <string>

class CTestbenchWriter {
public:
    // Builds the testbench text (CR LF line ends, names in the 8-bit code page). An empty list
    // has no signal to drive: false with "Encountered an improper argument.".
    static bool Build(const SignalList& signals, std::string& text, std::string& error);
    // Builds and writes path; false with a message when the list is empty or the file cannot
    // be created or written. Nothing is written when the text cannot be built.
    static bool Write(const SignalList& signals, const std::string& path, std::string& error);
};
