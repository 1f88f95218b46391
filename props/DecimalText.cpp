// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/DecimalText.h"

#include <limits>

// Scans blanks, a sign and digits in one pass, gathers the magnitude without its sign and clamps
// it at the end.
int32_t ReadDecimalInt(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the range, so long digit runs are safe.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Once past limit, further digits are consumed but not added, so the magnitude stays below
        // 21474836490.
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        }
    }
    if (negative) {
        // limit is 2147483648, so "-2147483648" gives exactly the minimum, while the same digits
        // without the minus clamp to 2147483647.
        return magnitude >= limit ? std::numeric_limits<int32_t>::min()
                                  : static_cast<int32_t>(-magnitude);
    }
    return magnitude >= limit ? std::numeric_limits<int32_t>::max()
                              : static_cast<int32_t>(magnitude);
}
