// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/FindBar.h"

#include "gui/NavigateTarget.h"
#include "model/KorvaneDoc.h"
#include "model/SignalSearch.h"
#include "view/KorvaneView.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <string>

// Builds a hidden strip whose line edit and buttons all lead to Find. Key presses in the line edit
// pass through the bar's event filter first, which turns Enter, Shift+Enter and Escape into calls
// of Find and Close. Find asks for the active view again on each call, reads the text against that
// view's navigated signal and moves Marker 1 to the match, so the next search continues from
// there.
CFindBar::CFindBar(QWidget* window, std::function<CKorvaneView*()> activeView)
    : QToolBar(QStringLiteral("Find"), window), m_activeView(std::move(activeView)) {
    setObjectName(QStringLiteral("Find"));
    setAccessibleName(QStringLiteral("Find"));
    setMovable(false);
    setFloatable(false);
    // Opened by "Find Value..." and closed by Escape: it has no place among the toolbars a
    // user shows and hides.
    toggleViewAction()->setVisible(false);

    auto* label = new QLabel(QStringLiteral("Find value: "), this);
    addWidget(label);
    m_edit = new QLineEdit(this);
    m_edit->setAccessibleName(QStringLiteral("Value to find"));
    m_edit->setPlaceholderText(QStringLiteral("in the signal's radix; x or ? for any digit"));
    m_edit->setMaximumWidth(320);
    label->setBuddy(m_edit);
    m_edit->installEventFilter(this);
    addWidget(m_edit);
    const auto add = [this](const char* text, const char* name, auto slot) {
        QAction* a = addAction(QString::fromLatin1(text));
        a->setToolTip(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        // The toolbar makes the button when the action is added, so it can be looked up only after
        // addAction.
        if (QWidget* button = widgetForAction(a)) {
            button->setAccessibleName(QString::fromLatin1(name));
        }
    };
    add("Find Previous", "Find Previous", [this] { Find(false); });
    add("Find Next", "Find Next", [this] { Find(true); });
    add("Close", "Close Find Bar", [this] { Close(); });
    hide();
}

void CFindBar::Open() {
    show();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    // With the old value selected, typing replaces it, while Enter repeats the same search.
    m_edit->selectAll();
}

void CFindBar::Close() {
    hide();
    // There may be no active view, in which case the strip just hides.
    if (CKorvaneView* view = m_activeView()) {
        view->setFocus(Qt::OtherFocusReason);
    }
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Shift turns the search backwards. Returning true consumes the key, so the line edit
            // never handles it.
            Find((key->modifiers() & Qt::ShiftModifier) == 0);
            return true;
        case Qt::Key_Escape:
            Close();
            return true;
        default:
            break;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

void CFindBar::Find(bool forward) {
    CKorvaneView* view = m_activeView();
    // With no view the row stays empty, so the check below covers both a missing view and a
    // missing signal, and the search ends without a message.
    const NavigatedRow row = view != nullptr ? NavigatedRowOf(view->GetDocument()) : NavigatedRow{};
    const CSignal* signal = row.signal;
    if (view == nullptr || signal == nullptr) {
        return;
    }
    ValuePattern pattern;
    std::string error;
    // The text is parsed afresh for each search because its meaning depends on the signal
    // navigated now. Text that doesn't parse is reported and leaves the marker where it is.
    if (!ParseSearchPattern(*signal, row.lane, m_edit->text().toStdString(), pattern, error)) {
        emit message(QString::fromStdString(error));
        return;
    }
    // Below 0 means unset. With the first sample shown at 100, an unset marker makes a forward
    // search start from 99 and a backward one from 100.
    const int32_t marker = view->Marker1();
    // Without Marker 1 the search starts at the first sample shown, which forwards is a
    // candidate itself.
    const int32_t found =
        forward
            ? NextMatch(*signal, row.lane, pattern, marker >= 0 ? marker : view->FirstSample() - 1)
            : PreviousMatch(*signal, row.lane, pattern, marker >= 0 ? marker : view->FirstSample());
    if (found < 0) {
        emit message(QStringLiteral("No match"));
        return;
    }
    // Clears an earlier "No match" or parse error from the status bar.
    emit message(QString());
    ShowMarker1At(*view, found);
}
