// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives a modal properties dialog from inside its own loop with real input events.

#include "props/PropertiesDialog.h"
#include "props/PropertyGridProperty.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

// Runs steps on the dialog that the next modal loop shows. Whatever the steps leave open is
// cancelled, so a failing step never holds the test run.
inline void WhileModal(std::function<void(CPropertiesDialog&)> steps) {
    QTimer::singleShot(0, [steps = std::move(steps)] {
        auto* dlg = qobject_cast<CPropertiesDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr) {
            ADD_FAILURE() << "no properties dialog is running";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        steps(*dlg);
        if (dlg->isVisible()) {
            dlg->reject();
        }
    });
}

inline QTreeWidget* ListOf(CPropertyGridCtrl& grid) {
    return grid.findChild<QTreeWidget*>();
}

// The centre of an entry's value cell, in the list's viewport.
inline QPoint ValuePoint(CPropertyGridCtrl& grid, const CPropertyGridProperty* prop) {
    return ListOf(grid)->viewport()->mapFrom(&grid, grid.GetValueRect(prop).center());
}

inline void ClickValue(CPropertyGridCtrl& grid, const CPropertyGridProperty* prop) {
    QTest::mouseClick(ListOf(grid)->viewport(), Qt::LeftButton, {}, ValuePoint(grid, prop));
}

// A user's double-click: a click, then the double-click event.
inline void DoubleClickValue(CPropertyGridCtrl& grid, const CPropertyGridProperty* prop) {
    QTest::mouseClick(ListOf(grid)->viewport(), Qt::LeftButton, {}, ValuePoint(grid, prop));
    QTest::mouseDClick(ListOf(grid)->viewport(), Qt::LeftButton, {}, ValuePoint(grid, prop));
}

// Finds an entry by name, depth first.
inline CPropertyGridProperty* FindEntry(CPropertyGridProperty* prop, const QString& name) {
    if (prop->GetName() == name && !prop->IsGroup()) {
        return prop;
    }
    for (int i = 0; i < prop->GetSubItemsCount(); ++i) {
        if (CPropertyGridProperty* found = FindEntry(prop->GetSubItem(i), name)) {
            return found;
        }
    }
    return nullptr;
}

inline CPropertyGridProperty* FindEntry(CPropertyGridCtrl& grid, const QString& name) {
    for (int i = 0; i < grid.GetPropertyCount(); ++i) {
        if (CPropertyGridProperty* found = FindEntry(grid.GetProperty(i), name)) {
            return found;
        }
    }
    return nullptr;
}

// Types text into whatever has the keyboard focus.
inline void Type(const QString& text) {
    QTest::keyClicks(QApplication::focusWidget(), text);
}

inline void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}
