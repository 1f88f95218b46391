#pragma once
// Line and fill colours of the three colour themes for a selected signal, as the theme
// drop-down draws them. Kept here only until the trace drawing's theme table is shared with the
// grid; both must show the same colours.

#include <QColor>

struct SwatchColors {
    QColor line;
    QColor fill;
};

inline const SwatchColors kSwatchColors[3] = {
    {QColor(255, 255, 0), QColor(80, 80, 0)},
    {QColor(0, 255, 0), QColor(0, 90, 0)},
    {QColor(0, 255, 255), QColor(0, 90, 90)},
};
