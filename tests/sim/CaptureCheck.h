// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: what a correct capture looks like on the wire, built from the pure pattern
// functions, and a check of received datagrams against it.

#include "sim/SamplePattern.h"
#include "sim/SimAnalyzer.h"
#include "tests/sim/RawClient.h"

#include <cstdint>
#include <memory>
#include <vector>

// The 1032 bytes of datagram `chunk` of a clean capture.
std::vector<uint8_t> ExpectedDatagram(SimPattern pattern, uint16_t number, int b6, int b7,
                                      uint16_t chunk);

// Expects exactly the clean capture `number`, its datagrams in order.
void ExpectCleanCapture(const std::vector<RawDatagram>& datagrams, SimPattern pattern,
                        uint16_t number, int b6, int b7);

// Starts a simulator or fails the test.
std::unique_ptr<SimAnalyzer> StartSim(const SimOptions& options);
