// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbars' drawn pictures under a light and a dark palette: every picture, enabled and
// disabled, has lines that stand out from the toolbar it sits on.
#include "app/KorvaneAppCore.h"
#include "gui/MainFrame.h"
#include "tests/gui/GuiTest.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

double Luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of the picture, laid over the background, stand out from it by ratio.
int StandingOut(const QIcon& icon, QIcon::Mode mode, QRgb background, double ratio) {
    const QImage image =
        icon.pixmap(QSize(16, 15), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int a = qAlpha(p);
            const auto over = [&](int fg, int bg) { return (fg * a + bg * (255 - a)) / 255; };
            const QRgb shown =
                qRgb(over(qRed(p), qRed(background)), over(qGreen(p), qGreen(background)),
                     over(qBlue(p), qBlue(background)));
            count += Contrast(shown, background) >= ratio;
        }
    }
    return count;
}

QPalette Dark() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 45));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::Button, QColor(55, 55, 55));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    return p;
}

class ToolbarIconsTest : public testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        EnsureGuiApplication();
        // No icon theme: these are our own pictures.
        QIcon::setThemeName(QStringLiteral("korvane-test-no-theme"));
    }
    void TearDown() override { QApplication::setPalette(QPalette()); }
};

TEST_P(ToolbarIconsTest, EveryPictureStandsOutFromItsToolbar) {
    const bool dark = GetParam();
    QApplication::setPalette(dark ? Dark() : QApplication::style()->standardPalette());
    CKorvaneAppCore core;
    auto frame = std::make_unique<CMainFrame>(core);
    frame->show();
    int pictures = 0;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
        const QRgb window = bar->palette().color(QPalette::Window).rgb();
        const QRgb button = bar->palette().color(QPalette::Button).rgb();
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || a->icon().isNull())
                continue;
            ++pictures;
            for (const QRgb background : {window, button}) {
                // Enabled: lines as legible as large text; disabled: fainter, but there.
                EXPECT_GE(StandingOut(a->icon(), QIcon::Normal, background, 3.0), 8)
                    << a->text().toStdString() << (dark ? " on dark" : " on light");
                EXPECT_GE(StandingOut(a->icon(), QIcon::Disabled, background, 1.8), 8)
                    << a->text().toStdString() << " disabled" << (dark ? " on dark" : " on light");
            }
        }
    }
    EXPECT_GE(pictures, 30) << "the standard, Navigate and view key pictures";
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, ToolbarIconsTest, testing::Bool());

} // namespace
