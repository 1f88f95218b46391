// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command line of the console front end, parsed and checked before anything runs. Any
// thread; no shared state.

#include "model/VcdNames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CliOptions {
    bool simulate = false;
    std::string analyzerAddress; // empty = discovery and the chooser
    int analyzerPort = 0;
    std::vector<std::string> adapters;
    bool trigNow = false;
    long long captures = -1; // -1 = until interrupted
    // Serve the Waveform Control Protocol on 127.0.0.1 at this port (0 picks one) instead of
    // taking a number of captures; -1 for none.
    int wcpListen = -1;
    double timeoutSeconds = 0; // 0 = wait for ever; otherwise end a run this long without capture
    std::string docIn;
    std::string saveTo;
    std::string exportText;
    std::string exportTestbench;
    std::string exportVcd;
    std::string exportSr;
    std::string exportWaveDrom;
    // Pictures of the waveforms, drawn by the window's code: --width pixels wide, the samples
    // of --range or the whole capture fitted, black on white with --print-theme.
    std::string exportPng;
    std::string exportSvg;
    int32_t pictureWidth = 0; // 0: the default width
    bool printTheme = false;
    // --range A:B: the samples A to B, both included, of --export-wavedrom and the pictures.
    int64_t rangeFirst = -1;
    int64_t rangeLast = -1;
    bool vcdBits = false; // every bit of a bus as its own one-bit wire in the dump
    // --sample-period: the document's for this run and for the document it saves; over one
    // the --doc document brings. samplePeriod is the same as the dump states it (1 ns without).
    std::optional<double> samplePeriodSeconds;
    SamplePeriod samplePeriod;
    std::vector<std::string> decodes; // decoder stacks, each as sigrok-cli's -P writes one
    std::string exportAnnotations;
    std::string findAnnotation; // printed in the --export-annotations form when set
    bool findsAnnotation = false;
    std::vector<std::string> measures; // signal names, each measured over measureRange
    std::string measureRange;          // "A:B" as given; empty for the whole capture
    bool listDecoders = false;
    std::string historyDir; // each capture taken saved there as its own numbered document
    bool quiet = false;
};

// The largest --captures and --timeout accepted.
inline constexpr long long kMaxCaptures = 2147483647;
inline constexpr double kMaxTimeoutSeconds = 1e7;

// Exit codes of korvane-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // a file, or the analyzer could not be used
inline constexpr int kExitUsage = 2;    // the command line is wrong
inline constexpr int kExitTimedOut = 3; // --timeout passed without a capture
inline constexpr int kExitInterrupted = 130;

// Parses argv. Returns -1 when the program should go on; otherwise the exit code, with the
// help text or error message already written to stdout or stderr.
int ParseCliOptions(int argc, const char* const* argv, CliOptions& options);

// "A:B" with whole numbers 0 <= A <= B.
bool ParseSampleRange(std::string_view text, int64_t& first, int64_t& last);

// "a.b.c.d" in strict dotted decimal.
bool IsDottedDecimal(const std::string& text);
// "a.b.c.d:port" with a port of 1 to 65535.
bool ParseAddressPort(const std::string& text, std::string& address, int& port);
