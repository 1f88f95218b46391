// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolbars' pictures on any theme: the icon theme's own picture where it has one by that
// name, else ours, drawn in the ink the palette writes button texts with, so that they read
// on light and dark themes alike. Ours carry their own disabled look (grey and faint), since
// the toolkit's greying of a light picture on a dark theme leaves it all but invisible.
// User-interface thread only.

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QWidget;

// What our pictures draw their lines and letters with on widget's palette.
QColor IconInk(const QWidget& widget);

// A drawn picture with its disabled form; under the theme's picture of themeName when the
// theme has one (null or empty: never the theme's).
QIcon ThemedIcon(const char* themeName, const QPixmap& drawn);
