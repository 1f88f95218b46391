// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the main window goes on its screen, as plain functions of rectangles in the screen's
// logical pixels (so the same at any scale factor): the first start's placement, and a kept
// placement brought back onto the screen it lands on.

#include <QRect>

struct WindowPlacement {
    QRect geometry;
    bool maximised = false;
};

// Screens smaller than this many logical pixels get the window maximised at first start.
inline constexpr int kRoomyWidth = 1280;
inline constexpr int kRoomyHeight = 800;

// The available area less a twentieth on every side, centred on it; maximised on a screen
// smaller than kRoomyWidth by kRoomyHeight.
WindowPlacement FirstPlacement(const QRect& available);

// frame no larger than available and moved the least to lie inside it.
QRect ClampToScreen(const QRect& frame, const QRect& available);
