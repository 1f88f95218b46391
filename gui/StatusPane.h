// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A status-bar pane's text, said to assistive technologies too: a pane keeps an accessible name
// that says what it is ("Markers"), which a screen reader reads in place of the label's own
// text; the text it shows goes into its accessible description and follows each change
// (the toolkit tells assistive technologies of it). User-interface thread only.

#include <QLabel>
#include <QString>

inline void SetPaneText(QLabel& pane, const QString& text) {
    if (pane.text() != text)
        pane.setText(text);
    if (pane.accessibleDescription() != text)
        pane.setAccessibleDescription(text);
}
