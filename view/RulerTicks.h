// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where an axis puts its ticks: a pure function of the pixel span and the value range, so the
// tick rules are tested with tables and no widget. Any thread.

#include <string>
#include <vector>

struct RulerTicks {
    std::vector<double> majorValues; // value of each major tick, in generation order
    std::vector<int> majorPositions; // pixel of each major tick
    std::vector<int> minorPositions; // pixel of each minor tick; may coincide with majors
};

// Ticks for the values va at pixel a and vb at pixel b (a may exceed b), with major steps of
// 1, 2, 5 or 10 times a power of ten and labels at least minSpacing pixels apart. Degenerate
// input (a span shorter than minSpacing, an empty or non-finite range, values running against
// the pixels of a horizontal axis) gives no ticks.
RulerTicks ComputeTicks(int a, int b, double va, double vb, int minSpacing);

// One decimal, without a trailing ".0": 45 gives "45", 2.5 gives "2.5".
std::string FormatTickLabel(double value);
