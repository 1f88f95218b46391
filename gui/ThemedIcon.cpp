// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ThemedIcon.h"

#include <QImage>
#include <QPalette>
#include <QWidget>

// Gives the colour to draw toolbar pictures in and turns a drawn pixmap into an icon with normal
// and disabled forms. That icon is returned as it is or serves as the fallback for the theme's
// picture.
QColor IconInk(const QWidget& widget) {
    return widget.palette().color(QPalette::Active, QPalette::ButtonText);
}

QIcon ThemedIcon(const char* themeName, const QPixmap& drawn) {
    QIcon icon(drawn);
    // ARGB32 stores 32-bit pixels that match QRgb, with colour not premultiplied, so grey and
    // alpha can be set independently.
    QImage faint = drawn.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < faint.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(faint.scanLine(y));
        for (int x = 0; x < faint.width(); ++x) {
            const int grey = qGray(line[x]);
            // Alpha drops to 55 percent: an opaque 255 becomes 140, and a transparent 0 stays 0.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 11 / 20);
        }
    }
    icon.addPixmap(QPixmap::fromImage(faint), QIcon::Disabled);
    if (themeName == nullptr || *themeName == '\0')
        return icon;
    return QIcon::fromTheme(QString::fromLatin1(themeName), icon);
}
