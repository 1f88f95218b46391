// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ViewScroller.h"

#include "view/KorvaneView.h"
#include "view/ViewLayout.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

CViewScroller::CViewScroller(CKorvaneView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_horizontal(new QScrollBar(Qt::Horizontal, this)),
      m_vertical(new QScrollBar(Qt::Vertical, this)) {
    m_horizontal->setAccessibleName(tr("Samples"));
    m_vertical->setAccessibleName(tr("Rows"));
    // The keyboard's way through the view is its own keys; Tab passes the bars by.
    m_horizontal->setFocusPolicy(Qt::NoFocus);
    m_vertical->setFocusPolicy(Qt::NoFocus);
    m_horizontal->hide();
    m_vertical->hide();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(&view, 0, 0);
    grid->addWidget(m_vertical, 0, 1);
    grid->addWidget(m_horizontal, 1, 0);
    setFocusProxy(&view);

    connect(m_horizontal, &QScrollBar::valueChanged, this,
            [this](int first) { m_view.ScrollToSample(first); });
    connect(m_vertical, &QScrollBar::valueChanged, this,
            [this](int down) { m_view.ScrollRows(-down); });
    // After the paint, never inside it: the bars' own changes may move the view again.
    connect(&view, &CKorvaneView::shownChanged, this, &CViewScroller::Follow, Qt::QueuedConnection);
}

void CViewScroller::Follow() {
    const QSignalBlocker holdH(m_horizontal);
    const QSignalBlocker holdV(m_vertical);

    const int32_t page = m_view.PageSamples();
    const int32_t first = m_view.FirstSample();
    // A drag may leave the view beyond the last place the keys go to: the bar reaches it too.
    const int32_t lastFirst = std::max(m_view.LastFirstSample(), first);
    m_horizontal->setRange(0, lastFirst);
    m_horizontal->setPageStep(page);
    m_horizontal->setSingleStep(std::max(page / 10, 1));
    m_horizontal->setValue(first);
    m_horizontal->setVisible(lastFirst > 0);

    const int64_t rowPage = std::max<int64_t>(int64_t{m_view.height()} - m_view.HeaderHeight(), 1);
    const int64_t over =
        std::clamp<int64_t>(m_view.RowsHeight() + m_view.HeaderHeight() - m_view.height(), 0,
                            std::numeric_limits<int>::max());
    const int down = static_cast<int>(std::clamp<int64_t>(-int64_t{m_view.ScrollY()}, 0, over));
    m_vertical->setRange(0, static_cast<int>(over));
    m_vertical->setPageStep(
        static_cast<int>(std::min<int64_t>(rowPage, std::numeric_limits<int>::max())));
    m_vertical->setSingleStep(kScreenRowGap * 2);
    m_vertical->setValue(down);
    m_vertical->setVisible(over > 0 || down > 0);
}
