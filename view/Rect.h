// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rectangle in logical units that covers x from left up to but not including right, and y
// from top up to but not including bottom: what the drawing and the hit tests agree on.

#include <cstdint>

struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool PtInRect(int32_t x, int32_t y) const {
        return left <= x && x < right && top <= y && y < bottom;
    }
    friend bool operator==(const CRect&, const CRect&) = default;
};
