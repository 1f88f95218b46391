// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a dotted-decimal IPv4 address belongs to this machine: the loopback network or an
// address of any of its interfaces. Asks the system each time; any thread may call.

#include <string>

bool IsOwnAddress(const std::string& address);
