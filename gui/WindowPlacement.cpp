// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowPlacement.h"

#include <algorithm>

// Works out window rectangles by arithmetic alone, for a first start and for a kept frame.
WindowPlacement FirstPlacement(const QRect& available) {
    WindowPlacement placement;
    if (available.width() < kRoomyWidth || available.height() < kRoomyHeight) {
        placement.geometry = available;
        placement.maximised = true;
        return placement;
    }
    // On 1920 by 1080 the margins are 96 and 54, leaving 1728 by 972.
    const int dx = available.width() / 20;
    const int dy = available.height() / 20;
    placement.geometry = available.adjusted(dx, dy, -dx, -dy);
    return placement;
}

QRect ClampToScreen(const QRect& frame, const QRect& available) {
    const int w = std::min(frame.width(), available.width());
    const int h = std::min(frame.height(), available.height());
    // Needs the reduced w: std::clamp requires its upper bound not to lie below the lower.
    const int x = std::clamp(frame.x(), available.x(), available.x() + available.width() - w);
    const int y = std::clamp(frame.y(), available.y(), available.y() + available.height() - h);
    return QRect(x, y, w, h);
}
