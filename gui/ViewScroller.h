// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A waveform view with its scroll bars: a vertical one beside the traces while the rows are
// taller than the view, a horizontal one below while the capture is wider. They sit outside
// the view, whose own pixels stay where they are, follow whatever moves the view (wheel, drag,
// keys, navigation) once it has painted, and move it as a drag does. User-interface thread.

#include <QWidget>

class CKorvaneView;
class QScrollBar;

class CViewScroller : public QWidget {
    Q_OBJECT
public:
    // view goes into this widget's layout; whoever owns it keeps owning it.
    explicit CViewScroller(CKorvaneView& view, QWidget* parent = nullptr);

    QScrollBar* Horizontal() const { return m_horizontal; }
    QScrollBar* Vertical() const { return m_vertical; }

public slots:
    // Ranges, pages, values and visibility from where the view stands now.
    void Follow();

private:
    CKorvaneView& m_view;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
};
