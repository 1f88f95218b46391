// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text whose characters are `size` logical units high (not points), turned by a multiple of
// 90 degrees about its anchor: the labels of the rulers. User-interface thread only.

#include "view/DC.h"

#include <QString>

// Draws text at (x, y) in the context's colour, background mode and alignment, turned
// counter-clockwise by angle degrees; at 90 the anchor is the lower-left corner of the turned
// box with left/top alignment. The context's font is put back afterwards.
void DrawTextAtAngle(CDC& dc, const QString& text, int32_t x, int32_t y, int32_t size,
                     const QString& face, int32_t angle);

// The rectangle (0, 0, width, height) of the unturned text in that font.
CRect MeasureTextAtAngle(CDC& dc, const QString& text, int32_t size, const QString& face,
                         int32_t angle);
