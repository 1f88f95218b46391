// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour themes of a signal's trace, as plain 0xRRGGBB values: fill and line colours for a
// selected signal, an unselected one and the printed page. The trace drawing, the analog
// curves and the theme chooser's swatches all read this one table. Constants: any thread.

#include <cstdint>
#include <iterator>

struct ThemeColorSet {
    uint32_t fillSelected;
    uint32_t lineSelected;
    uint32_t fillUnselected;
    uint32_t lineUnselected;
    uint32_t fillPrint;
    uint32_t linePrint;
};

inline constexpr ThemeColorSet kThemes[] = {
    // yellow
    {0x505000, 0xFFFF00, 0x282800, 0xC8C800, 0xFFFFF0, 0x404000},
    // green
    {0x005A00, 0x00FF00, 0x003200, 0x00DC00, 0xF0FFF0, 0x004000},
    // cyan
    {0x005A5A, 0x00FFFF, 0x003232, 0x00DCDC, 0xF0FFFF, 0x004040},
};
inline constexpr int32_t kThemeCount = static_cast<int32_t>(std::size(kThemes));
// A new signal's theme, and the one a theme outside the table draws with (only a file can
// hold one).
inline constexpr int32_t kDefaultTheme = 1;

constexpr const ThemeColorSet& ThemeColors(int32_t theme) {
    return theme >= 0 && theme < kThemeCount ? kThemes[theme] : kThemes[kDefaultTheme];
}
