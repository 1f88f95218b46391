// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed start-up with an analyzer simulated on loopback: the main window shows and
// paints its document while discovery runs beside it, and the chooser opens over it when
// both passes have ended, naming the analyzer of this machine as such.
#include "app/KorvaneOptions.h"
#include "gui/KorvaneApp.h"
#include "gui/MainFrame.h"
#include "tests/gui/GuiTest.h"
#include "view/KorvaneView.h"

#include <QCommandLinkButton>
#include <QEvent>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

TEST(KorvaneStart, TheWindowPaintsWhileDiscoveryRunsAndTheChooserFollows) {
    EnsureGuiApplication();
    QSettings().clear();
    CKorvaneApp app;
    KorvaneOptions options;
    options.simulate = true;
    ASSERT_TRUE(app.InitInstance(options));
    // Back from the start-up with discovery still to run: nothing has blocked on it.
    EXPECT_TRUE(app.Discovering());
    CKorvaneView* view = app.MainFrame()->ActiveView();
    ASSERT_NE(view, nullptr);
    PaintCounter counter;
    view->installEventFilter(&counter);

    int paintsBeforeChooser = -1;
    QString caption, note;
    WhenModal([&](QWidget* chooser) {
        paintsBeforeChooser = counter.paints;
        for (auto* button : chooser->findChildren<QCommandLinkButton*>()) {
            caption = button->text();
            note = button->description();
        }
        chooser->close();
        QCoreApplication::quit();
    });
    QApplication::exec();

    EXPECT_GT(paintsBeforeChooser, 0) << "the view was drawn before discovery ended";
    EXPECT_FALSE(app.Discovering());
    EXPECT_TRUE(caption.startsWith(QStringLiteral("127.0.0.1:"))) << caption.toStdString();
    EXPECT_EQ(note, QStringLiteral("on this computer"));
    app.ExitInstance();
    QSettings().clear();
}

TEST(KorvaneStart, QuittingDuringDiscoveryWaitsForItAndOpensNoChooser) {
    EnsureGuiApplication();
    CKorvaneApp app;
    KorvaneOptions options;
    options.simulate = true;
    ASSERT_TRUE(app.InitInstance(options));
    ASSERT_TRUE(app.Discovering());
    app.ExitInstance();
    EXPECT_FALSE(app.Discovering());
    // The news of the ended passes finds the program gone: no chooser.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
