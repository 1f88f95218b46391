// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalDriver.h"

#include "props/ColorMapperProperty.h"
#include "props/FEDrawCombo.h"
#include "model/ThemeTable.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace {

// The swatch shows the colours a selected signal's trace is drawn in.
QColor Line(int t) {
    // Taken from the theme table, so these checks follow a change of its colours. The signal
    // properties test spells out theme 1's colours as literals and would need the same change by
    // hand.
    return QColor(ThemeColors(t).lineSelected);
}
QColor Fill(int t) {
    return QColor(ThemeColors(t).fillSelected);
}

// Checks the swatch of theme t drawn into cell (device-context edges: right and bottom are
// one past the last pixel).
void ExpectSwatch(const QImage& image, const QRect& cell, int t) {
    // The outline is inset by 5 pixels at the sides and 2 at top and bottom. A cell at 0,0 of 60
    // by 20 gives left 5, right 55, top 2, bottom 18, mid 10 and centre 30. Width and height are
    // used because QRect::right() and bottom() are one less than the edges meant here.
    const int left = cell.left() + 5;
    const int right = cell.left() + cell.width() - 5;
    const int top = cell.top() + 2;
    const int bottom = cell.top() + cell.height() - 2;
    const int mid = (top + bottom) / 2;
    const int centre = (left + right) / 2;
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    EXPECT_EQ(at(cell.left() + 2, mid), QColor(Qt::black)) << "band, theme " << t;
    EXPECT_EQ(at(cell.left() + cell.width() - 2, mid), QColor(Qt::black)) << "band, theme " << t;
    EXPECT_EQ(at(centre, cell.top()), QColor(Qt::black)) << "band, theme " << t;
    EXPECT_EQ(at(left, mid), Line(t)) << "left point, theme " << t;
    EXPECT_EQ(at(right, mid), Line(t)) << "right point, theme " << t;
    EXPECT_EQ(at(centre, top), Line(t)) << "top edge, theme " << t;
    EXPECT_EQ(at(centre, bottom), Line(t)) << "bottom edge, theme " << t;
    EXPECT_EQ(at(centre, mid), Fill(t)) << "inside, theme " << t;
    // The outline touches the middle of each side and leaves the corners free, yet the fill covers
    // the whole inner rectangle, so a fill clipped to the outline would fail here.
    EXPECT_EQ(at(left, top), Fill(t)) << "corner outside the outline, theme " << t;
}

// Samples a grid of every second row and third column, which is dense enough to hit a swatch's
// band or fill. The ASSERT stops at the first wrong pixel, so a stray drawing gives one message
// and not hundreds.
void ExpectEmpty(const QImage& image, const QRect& cell, const QColor& background) {
    for (int y = cell.top() + 1; y < cell.bottom() - 1; y += 2) {
        for (int x = cell.left() + 1; x < cell.right() - 1; x += 3) {
            ASSERT_EQ(QColor(image.pixel(x, y)), background) << x << "," << y;
        }
    }
}

TEST(ThemeSwatch, ValueCellsShowTheSwatchOfTheirThemeAndNothingForOtherNumbers) {
    // The first three entries hold the number equal to their index, which lets the loop below use
    // t both as position and as theme. The last two match no option.
    std::u16string themes[] = {u"0", u"1", u"2", u"5", u"-1"};
    CPropertiesDialog dlg(200, 200, QStringLiteral("Themes"));
    for (std::u16string& theme : themes) {
        dlg.AddColorTheme(theme, QString::fromStdU16String(u"T" + theme), QString(),
                          {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    }
    WhileModal([](CPropertiesDialog& d) {
        CFEPropertyGridCtrl& grid = d.Grid();
        const QImage image = grid.grab().toImage();
        for (int t = 0; t < 3; ++t) {
            ExpectSwatch(image, grid.GetValueRect(grid.GetProperty(t)), t);
        }
        // An empty cell must show the list's plain background, so the expected colour comes from
        // its palette and not from a fixed value.
        const QColor base = ListOf(grid)->palette().color(QPalette::Base);
        for (int i = 3; i < 5; ++i) {
            const QRect cell = grid.GetValueRect(grid.GetProperty(i));
            ExpectEmpty(image, cell.adjusted(0, 0, 0, -1), base);
            // The number is still there for screen readers.
            EXPECT_EQ(grid.GetProperty(i)->Item()->text(1), i == 3 ? "5" : "-1");
        }
    });
    dlg.DoModal();
}

TEST(ThemeSwatch, DoubleClickOnTwoGivesZeroAndTheSwatchFollows) {
    std::u16string theme = u"2";
    CPropertiesDialog dlg(200, 200, QStringLiteral("Themes"));
    dlg.AddColorTheme(theme, QStringLiteral("Color"), QString(),
                      {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    WhileModal([](CPropertiesDialog& d) {
        CFEPropertyGridCtrl& grid = d.Grid();
        CPropertyGridProperty* entry = grid.GetProperty(0);
        // "2" is the last option, so the step to the next one wraps round to "0".
        DoubleClickValue(grid, entry);
        EXPECT_EQ(entry->FormatProperty(), QStringLiteral("0"));
        // Selected now, the cell keeps a drop-down button at its right; the swatch fills the rest.
        QRect cell = grid.GetValueRect(entry);
        // The button is as wide as the cell is high, up to 17 pixels: a height of 20 takes off 17,
        // a height of 15 takes off 15. setWidth() keeps the left edge and moves the right one.
        cell.setWidth(cell.width() - std::min(cell.height(), 17));
        ExpectSwatch(grid.grab().toImage(), cell, 0);
        QTest::mouseClick(d.findChildren<QPushButton*>().first(), Qt::LeftButton);
    });
    dlg.DoModal();
    // The text is fetched after DoModal has returned, through the same variable that was given to
    // AddColorTheme.
    ASSERT_TRUE(dlg.ReadText(theme));
    EXPECT_EQ(theme, u"0");
}

TEST(ThemeSwatch, ChoiceInTheListTakesTheOptionText) {
    // Not among the options, so the list must open with no current item, index -1.
    std::u16string theme = u"7";
    CPropertiesDialog dlg(200, 200, QStringLiteral("Themes"));
    dlg.AddColorTheme(theme, QStringLiteral("Color"), QString(),
                      {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    WhileModal([](CPropertiesDialog& d) {
        CFEPropertyGridCtrl& grid = d.Grid();
        CPropertyGridProperty* entry = grid.GetProperty(0);
        // The entry must be selected before F4, as the key press names no target.
        grid.SetCurSel(entry);
        Key(Qt::Key_F4); // opens the list
        auto* combo = grid.findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(combo->view()->isVisible());
        EXPECT_EQ(combo->currentIndex(), -1);
        // Items carry no text of their own because they are drawn as swatches; the chosen text
        // comes from the entry's options.
        EXPECT_TRUE(combo->itemText(1).isEmpty());
        QAbstractItemView* list = combo->view();
        // visualRect() is in viewport coordinates, so the click must go to the viewport and not to
        // the view itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        EXPECT_EQ(entry->FormatProperty(), QStringLiteral("1"));
        // A choice also ends the editing, so the entry is no longer the one being edited.
        EXPECT_EQ(grid.EditingProperty(), nullptr);
    });
    dlg.DoModal();
}

TEST(ThemeSwatch, ListItemsDrawTheirOptionsSwatchAndMarkTheSelectedOne) {
    // The value "1" is not added as an option, so the combo has two items. Row 0 stands for theme
    // 2 and row 1 for 5, which shows that the swatch follows the option's text and not the row.
    CColorMapperProperty entry(QStringLiteral("Color"), QStringLiteral("1"), QString(), 1);
    entry.AddOption(QStringLiteral("2"));
    entry.AddOption(QStringLiteral("5"));
    CFEDrawCombo combo(&entry, nullptr);
    ASSERT_EQ(combo.count(), 2);

    QImage image(60, 60, QImage::Format_RGB32);
    // Grey differs from the expected colours, so an item that fails to paint its background shows
    // up.
    image.fill(Qt::gray);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.palette = combo.palette();
    option.rect = QRect(0, 0, 60, 20);
    combo.DrawItem(painter, option, 0);
    option.rect = QRect(0, 20, 60, 20);
    combo.DrawItem(painter, option, 1);
    option.rect = QRect(0, 40, 60, 20);
    // Draws item 0 a third time, now selected, in the strip from row 40 to 59.
    option.state |= QStyle::State_Selected;
    combo.DrawItem(painter, option, 0);
    painter.end();

    ExpectSwatch(image, QRect(0, 0, 60, 20), 2);
    ExpectEmpty(image, QRect(0, 20, 60, 20), combo.palette().color(QPalette::Base));
    const QColor highlight = combo.palette().color(QPalette::Highlight);
    // ExpectSwatch does not fit the selected item: it wants black in the top row, where the
    // highlight now shows. The highlight forms a thin frame, visible at x 0, while x 2 is already
    // the black band.
    EXPECT_EQ(QColor(image.pixel(0, 50)), highlight);
    EXPECT_EQ(QColor(image.pixel(30, 40)), highlight);
    EXPECT_EQ(QColor(image.pixel(2, 50)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(30, 50)), Fill(2));
}

} // namespace
