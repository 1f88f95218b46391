// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analog presentation as plain functions of numbers: where a value lies on the graph, and
// how the modified wheel changes the graph's height and value range.

#include <cstdint>

// The field's settings that place a value on an analog graph.
struct AnalogScale {
    bool isSigned = false; // sign-extend from the field's top bit
    int32_t numBits = 1;
    uint32_t mask = 1;
    int32_t min = 0;    // at the graph's bottom edge
    int32_t max = 1024; // at its top edge
    int32_t graphHeight = 50;
};

// The y of value v on a graph whose top edge is at y0: min at y0 + down * graphHeight, max at
// y0, values outside the range held at the nearer edge. down is +1 where y grows downwards,
// -1 on a page whose y grows upwards. An empty range (max == min) puts every value on the top.
int32_t AnalogValueToY(uint32_t v, const AnalogScale& scale, int32_t y0, int32_t down = 1);

// The graph height after one wheel notch with Ctrl: doubled up to 1024, halved down to 32.
int32_t WheelGraphHeight(int32_t height, bool up);

struct ValueRange {
    int32_t min = 0;
    int32_t max = 0;
};
// The value range after one wheel notch with Shift at pointer y over a trace from top to
// bottom: narrowed (up) or widened about the value under the pointer.
ValueRange WheelValueRange(ValueRange range, int32_t top, int32_t bottom, int32_t y, bool up);
