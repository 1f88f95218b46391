// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: moves the calling process into a private network namespace with the loopback
// device up, so that tests may broadcast without touching any real network. Must be called
// before any thread is started. Exits the process with a message when it cannot be done:
// a network test that silently ran on the host's network would break the network rule.

#include <string>

void EnterPrivateNetwork();

// Runs a shell command (ip link/ip netns ...) and aborts the test run loudly when it fails.
void MustRun(const std::string& command);

// Runs a shell command and returns its exit status.
int RunStatus(const std::string& command);
