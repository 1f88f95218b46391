// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ViewKeys.h"

#include "gui/ThemedIcon.h"
#include "view/KorvaneView.h"

#include <QAction>
#include <QToolBar>

namespace {

// Keys none of the window's other commands use. Beside the standard accelerators (Ctrl with
// N, O, S, P, Z, X, C, V and Insert, Alt+Backspace, Shift with Delete and Insert, F6 and
// Shift+F6) the other toolbars hold Alt and Ctrl+Alt with arrows, Ctrl with F, T, G, 0, 1, 2,
// E and Shift with P, D, C; Alt with Up and Down, and F2, move and rename signals.
struct Key {
    const char* text;
    std::vector<QKeySequence> keys;
    bool focus; // only while the view has the focus
    void (*act)(CKorvaneView&);
};

const Key kKeys[] = {
    {"Zoom In",
     {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
     false,
     [](CKorvaneView& v) { v.ZoomStep(true); }},
    {"Zoom Out",
     {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
     false,
     [](CKorvaneView& v) { v.ZoomStep(false); }},
    {"Scroll Left",
     {QKeySequence(Qt::Key_Left)},
     true,
     [](CKorvaneView& v) { v.ScrollTenths(-1); }},
    {"Scroll Right",
     {QKeySequence(Qt::Key_Right)},
     true,
     [](CKorvaneView& v) { v.ScrollTenths(1); }},
    {"Page Left",
     {QKeySequence(Qt::CTRL | Qt::Key_Left)},
     true,
     [](CKorvaneView& v) { v.ScrollTenths(-10); }},
    {"Page Right",
     {QKeySequence(Qt::CTRL | Qt::Key_Right)},
     true,
     [](CKorvaneView& v) { v.ScrollTenths(10); }},
    {"Scroll Up", {QKeySequence(Qt::Key_Up)}, true, [](CKorvaneView& v) { v.ScrollRowsBy(-1); }},
    {"Scroll Down", {QKeySequence(Qt::Key_Down)}, true, [](CKorvaneView& v) { v.ScrollRowsBy(1); }},
    {"Page Up",
     {QKeySequence(Qt::Key_PageUp)},
     true,
     [](CKorvaneView& v) { v.ScrollRowPages(-1); }},
    {"Page Down",
     {QKeySequence(Qt::Key_PageDown)},
     true,
     [](CKorvaneView& v) { v.ScrollRowPages(1); }},
    {"Start of Capture",
     {QKeySequence(Qt::Key_Home)},
     true,
     [](CKorvaneView& v) { v.ScrollToStart(); }},
    {"End of Capture", {QKeySequence(Qt::Key_End)}, true, [](CKorvaneView& v) { v.ScrollToEnd(); }},
    {"Set Marker 2 at Marker 1",
     {QKeySequence(Qt::CTRL | Qt::Key_M)},
     false,
     [](CKorvaneView& v) { v.SetMarker2(v.Marker1()); }},
    {"Swap Markers",
     {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
     false,
     [](CKorvaneView& v) { v.SwapMarkers(); }},
};

} // namespace

CViewKeys::CViewKeys(QWidget* window, QToolBar* toolBar, std::function<CKorvaneView*()> activeView)
    : QObject(window), m_activeView(std::move(activeView)) {
    toolBar->addSeparator();
    for (const Key& k : kKeys) {
        const QString text = QString::fromLatin1(k.text);
        auto* a = new QAction(ViewKeyIcon(text, IconInk(*toolBar)), text, this);
        a->setShortcuts(QList<QKeySequence>(k.keys.begin(), k.keys.end()));
        a->setShortcutContext(k.focus ? Qt::WidgetShortcut : Qt::WindowShortcut);
        a->setToolTip(
            QStringLiteral("%1 (%2)").arg(text, k.keys.front().toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, [this, act = k.act] {
            if (CKorvaneView* view = m_activeView())
                act(*view);
        });
        toolBar->addAction(a);
        if (QWidget* button = toolBar->widgetForAction(a))
            button->setAccessibleName(text);
        if (k.focus) {
            m_focusActions.push_back(a);
        } else {
            // The keys work while the toolbar is hidden.
            window->addAction(a);
        }
        m_actions.push_back(a);
    }
    m_marker2AtMarker1 = Action(QStringLiteral("Set Marker 2 at Marker 1"));
    m_swapMarkers = Action(QStringLiteral("Swap Markers"));
    Refresh();
}

void CViewKeys::AttachView(CKorvaneView& view) const {
    for (QAction* a : m_focusActions)
        view.addAction(a);
}

QAction* CViewKeys::Action(const QString& text) const {
    for (QAction* a : m_actions)
        if (a->text() == text)
            return a;
    return nullptr;
}

void CViewKeys::Refresh() {
    const CKorvaneView* view = m_activeView();
    for (QAction* a : m_actions)
        a->setEnabled(view != nullptr);
    m_marker2AtMarker1->setEnabled(view != nullptr && view->Marker1() >= 0);
    m_swapMarkers->setEnabled(view != nullptr && (view->Marker1() >= 0 || view->Marker2() >= 0));
}
