// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/KeyMoves.h"

#include "view/ViewGeometry.h"

#include <algorithm>

int32_t PageSamples(int32_t clientWidth, int32_t left, int32_t step) {
    return Clamp32(std::max<int64_t>(VisibleCount(clientWidth, left, step), 1));
}

int32_t LastFirstSample(int32_t sampleCount, int32_t clientWidth, int32_t left, int32_t step) {
    // The visible range ends at first + count; its last sample is the capture's last there.
    const int64_t last = int64_t{sampleCount} - 1 - VisibleCount(clientWidth, left, step);
    return Clamp32(std::max<int64_t>(last, 0));
}

int32_t ScrolledFirstSample(int32_t first, int32_t tenths, int32_t page, int32_t lastFirst) {
    // The product is taken in 64 bits so a large page cannot overflow; division truncates towards
    // zero, so page 7 with tenths 1 gives 0, raised to 1 below.
    int64_t by = int64_t{page} * tenths / 10;
    if (by == 0 && tenths != 0)
        by = tenths > 0 ? 1 : -1;
    const int64_t to = int64_t{first} + by;
    // Taking the larger of lastFirst and first keeps a forward scroll from pulling back a view
    // already beyond lastFirst.
    if (by > 0)
        return Clamp32(std::min(to, std::max<int64_t>(lastFirst, first)));
    return Clamp32(std::max<int64_t>(to, 0));
}

int32_t RowStepScrollY(const std::vector<int64_t>& rowOffsets, int32_t scrollY, int32_t rows) {
    int64_t at = -int64_t{scrollY};
    for (; rows > 0; --rows) {
        // Strictly greater, so a row already at the top is passed over: tops 0, 40, 100 with
        // scrollY -50 step down to -100.
        auto next = std::upper_bound(rowOffsets.begin(), rowOffsets.end(), at);
        if (next == rowOffsets.end())
            break;
        at = *next;
    }
    for (; rows < 0; ++rows) {
        // Strictly above: from 50 this finds 40, the partly hidden row's own top.
        auto above = std::lower_bound(rowOffsets.begin(), rowOffsets.end(), at);
        at = above == rowOffsets.begin() ? 0 : *(above - 1);
    }
    return Clamp32(-at);
}
