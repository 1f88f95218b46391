#pragma once
// Line and fill colours of the three colour themes for a selected signal, as the theme
// drop-down draws them. The property grid sits below the view and cannot take the trace
// drawing's table; the grid's tests check that both show the same colours.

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
