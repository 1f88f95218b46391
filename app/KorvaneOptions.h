// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windowed program's command line: `korvane [--simulate [--samples-log2 N]]
// [--analyzer ADDR:PORT] [--wcp-listen PORT | --wcp-initiate PORT] [FILE.KRVN]`,
// with --help and --version. Qt's own options are taken out by the application object before this.

#include <QString>

class QCommandLineParser;

struct KorvaneOptions {
    bool simulate = false; // an analyzer simulated in the process, discovery on loopback only
    QString file;          // a document to open at start-up; empty = a new document
    // With simulate: 2^N samples of 32 bits in each simulated capture.
    int simulatedSamplesLog2 = 12;
    // Control over the Waveform Control Protocol on 127.0.0.1: listen on this port (0 lets the
    // system pick one), or dial a tool that listens on this one; -1 for neither.
    int wcpListen = -1;
    int wcpInitiate = -1;
    // An analyzer to use without discovery or the chooser (--analyzer ADDR:PORT); empty for none.
    QString analyzerAddress;
    int analyzerPort = 0;
};

// The largest simulated capture: 2^24 samples of 32 bits, 64 MiB.
constexpr int kMaxSimulatedSamplesLog2 = 24;

// Declares the options, the positional argument, help and version.
void ConfigureParser(QCommandLineParser& parser);
// Takes the parsed options; false with a message when the arguments make no sense.
bool ReadOptions(const QCommandLineParser& parser, KorvaneOptions& options, QString& error);
// True when the parsed arguments ask for the version and licence (VersionText).
bool WantsVersion(const QCommandLineParser& parser);
// True when the arguments ask only for help or the version, which need no display.
bool WantsInfoOnly(int argc, const char* const* argv);
