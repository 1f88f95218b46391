#pragma once
// The three colour themes of a signal's trace: fill and line colours for a selected signal, an
// unselected one and the printed page. Also the swatches of the theme chooser and the curve
// colours of analog traces.

#include <QColor>

#include <cstdint>

struct ThemeColorSet {
    QRgb fillSelected;
    QRgb lineSelected;
    QRgb fillUnselected;
    QRgb lineUnselected;
    QRgb fillPrint;
    QRgb linePrint;
};

// A theme outside 0..2 (only a file can hold one) draws as theme 1, a new signal's default.
const ThemeColorSet& ThemeColors(int32_t theme);
