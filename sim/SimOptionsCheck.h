// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks of a simulator's options before anything is opened, with a message a user of
// korvane-sim can act on. Pure functions; any thread.

#include "sim/SimAnalyzer.h"

#include <netinet/in.h>
#include <string>

// Receivers index a capture's 1024-byte chunks with 16 bits: 65,536 chunks, 2^26 bytes.
inline constexpr int kSimMaxCaptureLog2 = 26;
// Free-run pacing: the slowest and fastest rates in datagrams per second, and the longest
// run. Within them every deadline fits the clock; outside them it would overflow.
inline constexpr double kSimMinFreeRunRate = 0.001;
inline constexpr double kSimMaxFreeRunRate = 1e7;
inline constexpr double kSimMaxFreeRunSeconds = 1e7;

bool CheckSimOptions(const SimOptions& options, std::string* error);

// The address the second sender binds to: the one given, or another loopback address than
// `bind`, so that its datagrams come "from another host".
bool SecondSenderAddress(const SimOptions& options, in_addr bind, in_addr* second,
                         std::string* error);
