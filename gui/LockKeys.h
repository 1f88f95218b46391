// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of the Caps Lock, Num Lock and Scroll Lock keys for the status bar's indicators.
// User-interface thread only.

#include <array>
#include <optional>

// Caps, Num, Scroll; nothing when the display does not tell.
std::optional<std::array<bool, 3>> LockKeyStates();
