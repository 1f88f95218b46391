// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a 1920 by 1080 screen (the offscreen platform's, at the scale factor the
// test runs with): at first start it fits the screen, or is maximised when the screen is small
// in logical pixels; later starts bring back where it was, kept on the screen.
#include "app/KorvaneAppCore.h"
#include "gui/MainFrame.h"
#include "gui/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Failures print the rectangle.
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

double Scale() {
    return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
}

// An offscreen screen of 1920 by 1080 device pixels, with decorations round the windows.
void StartApplication() {
    static QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"windowFrameMargins": true, "screens": [{"name": "Screen", "x": 0, "y": 0,
               "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96,
               "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    // Settings of their own: the runs at other scales may go on beside this one.
    QCoreApplication::setApplicationName(QStringLiteral("Korvane-placement-%1").arg(Scale()));
    static int argc = 1;
    static char name[] = "test_window_placement";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

class WindowPlacementTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr)
            StartApplication();
    }
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    std::unique_ptr<CMainFrame> Start() {
        auto frame = std::make_unique<CMainFrame>(m_core);
        frame->ShowPlaced();
        QCoreApplication::processEvents();
        return frame;
    }
    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    CKorvaneAppCore m_core;
};

TEST_F(WindowPlacementTest, FirstPlacementFitsTheScreenOrMaximisesOnASmallOne) {
    struct Case {
        QRect available;
        QRect geometry;
        bool maximised;
    } const cases[] = {
        {QRect(0, 0, 1920, 1080), QRect(96, 54, 1728, 972), false},
        {QRect(0, 27, 1920, 1053), QRect(96, 79, 1728, 949), false},      // a panel at the top
        {QRect(1920, 0, 2560, 1440), QRect(2048, 72, 2304, 1296), false}, // a second screen
        {QRect(0, 0, 1280, 800), QRect(64, 40, 1152, 720), false},
        {QRect(0, 0, 1279, 800), QRect(0, 0, 1279, 800), true},
        {QRect(0, 0, 960, 540), QRect(0, 0, 960, 540), true}, // 1920 x 1080 at scale 2
    };
    for (const Case& c : cases) {
        const WindowPlacement p = FirstPlacement(c.available);
        EXPECT_EQ(p.geometry, c.geometry);
        EXPECT_EQ(p.maximised, c.maximised);
    }
}

TEST_F(WindowPlacementTest, AKeptPlacementIsBroughtWholeOntoTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        QRect frame, clamped;
    } const cases[] = {
        {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {QRect(1500, 900, 800, 600), QRect(1120, 480, 800, 600)},
        {QRect(-300, -50, 800, 600), QRect(0, 0, 800, 600)},
        {QRect(50, 50, 4000, 2200), QRect(0, 0, 1920, 1080)},
        {QRect(5000, 3000, 800, 600), QRect(1120, 480, 800, 600)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampToScreen(c.frame, screen), c.clamped);
}

TEST_F(WindowPlacementTest, FirstStartPutsTheWholeWindowOnTheScreen) {
    const QRect available = Available();
    EXPECT_EQ(available.size(), QSize(qRound(1920 / Scale()), qRound(1080 / Scale())));
    auto frame = Start();
    EXPECT_TRUE(available.contains(frame->frameGeometry())) << "decorations included";
    if (Scale() >= 2) {
        EXPECT_TRUE(frame->isMaximized()) << "960 x 540 logical pixels are too few";
    } else {
        EXPECT_FALSE(frame->isMaximized());
        EXPECT_EQ(frame->geometry(), FirstPlacement(available).geometry);
    }
}

TEST_F(WindowPlacementTest, LaterStartsRestoreTheLastPlacementKeptOnTheScreen) {
    QRect placed;
    {
        auto frame = Start();
        frame->showNormal();
        frame->setGeometry(QRect(60, 40, 400, 300));
        QCoreApplication::processEvents();
        placed = frame->geometry();
        frame->close(); // no document: nothing to ask
    }
    {
        auto frame = Start();
        EXPECT_EQ(frame->geometry(), placed);
        EXPECT_FALSE(frame->isMaximized());
        // Left far beyond the screen's corner, as after a larger screen went away.
        frame->setGeometry(QRect(4000, 3000, 400, 300));
        QCoreApplication::processEvents();
        frame->SavePlacement();
    }
    auto frame = Start();
    EXPECT_TRUE(Available().contains(frame->frameGeometry()));
    EXPECT_EQ(frame->geometry().size(), placed.size());
}

} // namespace
