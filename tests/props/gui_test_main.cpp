// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest on a QApplication, with one style whatever the desktop prefers.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
