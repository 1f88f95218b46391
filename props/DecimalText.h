// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the leading decimal integer of a text the way the property grid reads integer entries:
// leading blanks and one sign allowed, reading stops at the first non-digit, no digits give 0.
// Pure function; any thread.

#include <QStringView>

#include <cstdint>

// Values beyond the 32-bit range saturate at its ends.
int32_t ReadDecimalInt(QStringView text);
