// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/MainFrameActions.h"
#include "gui/ThemedIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace {

// Maps a command id to a small painted picture and to an icon-theme name, and leaves the choice
// between the two to ThemedIcon. The picture is painted even when the theme has its own, because
// it is handed over as the fallback. Page is shared by the commands that show sheets of paper. An
// id that neither switch knows yields a fully transparent picture without a theme name.
void Page(QPainter& p, const QColor& ink, int x, int y, int w, int h) {
    p.setPen(ink);
    p.setBrush(Qt::white);
    // The outline adds a pixel to each dimension: x 3 and w 9 cover columns 3 to 12. A sheet must
    // leave room for that in the 16 by 15 picture.
    p.drawRect(x, y, w, h);
}

// The icon theme's name for a command's picture; null where themes have none.
const char* ThemeName(int id) {
    switch (id) {
    case ID_FILE_NEW:
        return "document-new";
    case ID_FILE_OPEN:
        return "document-open";
    case ID_FILE_SAVE:
        return "document-save";
    case ID_EDIT_CUT:
        return "edit-cut";
    case ID_EDIT_COPY:
        return "edit-copy";
    case ID_EDIT_PASTE:
        return "edit-paste";
    case ID_TRIG_RUN:
        return "media-playback-start";
    case ID_APP_ABOUT:
        return "help-about";
    default:
        return nullptr;
    }
}

} // namespace

// Drawn rather than loaded where the theme has no picture: the pictures are few and simple,
// and the program carries no resource files.
QIcon ToolbarIcon(int id, const QColor& ink) {
    QPixmap pixmap(16, 15);
    // A new pixmap's contents are undefined until filled; transparency lets the toolbar show
    // through around the drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    switch (id) {
    case ID_FILE_NEW:
        Page(p, ink, 3, 1, 9, 12);
        break;
    case ID_FILE_OPEN:
        p.setPen(ink);
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(1, 4, 13, 9);
        // The tab's lower edge falls on row 4, the top edge of the folder's body, so the two share
        // one line.
        p.drawRect(1, 2, 5, 2);
        break;
    case ID_FILE_SAVE:
        p.setPen(ink);
        p.setBrush(QColor(40, 70, 160));
        p.drawRect(1, 1, 13, 12);
        // fillRect ignores the pen, so these areas get no outline and cover exactly the size
        // given.
        p.fillRect(4, 2, 8, 4, Qt::white);
        p.fillRect(5, 9, 6, 4, QColor(200, 200, 200));
        break;
    case ID_EDIT_CUT:
        p.setPen(QPen(ink, 1.5));
        p.drawLine(4, 1, 10, 9);
        p.drawLine(11, 1, 5, 9);
        // No brush has been set in this case, so the circles stay open rings.
        p.drawEllipse(2, 9, 4, 4);
        p.drawEllipse(9, 9, 4, 4);
        break;
    case ID_EDIT_COPY:
        Page(p, ink, 1, 1, 8, 9);
        // Drawn second so that its white fill hides the overlapping corner of the first sheet and
        // it appears in front.
        Page(p, ink, 6, 4, 8, 9);
        break;
    case ID_EDIT_PASTE:
        p.setPen(ink);
        p.setBrush(QColor(170, 120, 60));
        p.drawRect(1, 2, 10, 11);
        Page(p, ink, 6, 5, 8, 9);
        break;
    case ID_TRIG_RUN:
        // Outlined in ink: the colour alone reads on one theme and not the other.
        p.setPen(ink);
        p.setBrush(QColor(20, 150, 40));
        p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(13, 7), QPoint(3, 13)}));
        break;
    case ID_TRIG_NOW:
        p.setPen(ink);
        p.setBrush(QColor(220, 150, 0));
        p.drawPolygon(QPolygon({QPoint(9, 0), QPoint(3, 8), QPoint(7, 8), QPoint(5, 14),
                                QPoint(12, 5), QPoint(8, 5)}));
        break;
    case ID_APP_ABOUT: {
        QFont font = p.font();
        // A size in pixels ties the letter to the fixed picture; a size in points would vary with
        // the screen's resolution.
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    default:
        break;
    }
    // The painter is still in scope, so it is ended before the pixmap is read and converted.
    p.end();
    return ThemedIcon(ThemeName(id), pixmap);
}
