// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: the offscreen Qt application the GUI tests share, settings kept out of the
// user's home, and a helper that acts on the next modal window a command opens.

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

inline void EnsureGuiApplication() {
    if (QApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    static int argc = 1;
    static char name[] = "korvane-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Calls act on the next modal widget to appear, from inside its event loop.
template <typename Act> void WhenModal(Act act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start(5);
}
