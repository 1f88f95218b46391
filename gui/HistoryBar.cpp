// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/HistoryBar.h"

#include "gui/ToolbarCommand.h"
#include "model/BurstListener.h"
#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"
#include "view/KorvaneView.h"

#include <QAction>
#include <QDateTime>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>
#include <QToolBar>

#include <algorithm>
#include <limits>

namespace {

size_t BudgetSetting() {
    const qlonglong mib = QSettings().value(QStringLiteral("history/budgetMiB"), 512).toLongLong();
    return static_cast<size_t>(std::clamp<qlonglong>(mib, 1, qlonglong{1} << 30)) << 20;
}

} // namespace

CHistoryBar::CHistoryBar(QWidget* window, const ICaptureSource& source,
                         std::function<std::shared_ptr<CKorvaneDoc>()> activeDoc,
                         std::function<CKorvaneView*()> activeView)
    : QObject(window), m_source(source), m_activeDoc(std::move(activeDoc)),
      m_activeView(std::move(activeView)), m_history(BudgetSetting()) {
    m_toolBar = new QToolBar(QStringLiteral("History"), window);
    m_toolBar->setObjectName(QStringLiteral("History"));
    const auto add = [&](const char* text, const QKeySequence& key, void (CHistoryBar::*slot)()) {
        return AddToolbarCommand(this, m_toolBar, window, text, key,
                                 [this, slot] { (this->*slot)(); });
    };
    m_previous = add("Previous Capture", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left),
                     &CHistoryBar::OnPrevious);
    m_next =
        add("Next Capture", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right), &CHistoryBar::OnNext);
    m_latest = add("Latest Capture", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_End),
                   &CHistoryBar::OnLatest);
    m_pin = add("Pin Capture", {}, &CHistoryBar::OnPin);
    m_pin->setCheckable(true);
    m_setReference = add("Set as Reference", {}, &CHistoryBar::OnSetReference);
    m_showDifferences = new QAction(QStringLiteral("Show Differences"), this);
    m_showDifferences->setCheckable(true);
    connect(m_showDifferences, &QAction::triggered, this, &CHistoryBar::OnShowDifferences);
    m_toolBar->addAction(m_showDifferences);
    m_nextDifference = add("Next Difference", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D),
                           &CHistoryBar::OnNextDifference);

    m_pane = new QLabel;
    m_pane->setAccessibleName(QStringLiteral("Capture history"));
    m_pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    m_dock = new QDockWidget(QStringLiteral("Captures"), window);
    m_dock->setObjectName(QStringLiteral("Captures"));
    m_table = new QTableWidget(0, 6, m_dock);
    m_table->setAccessibleName(QStringLiteral("Captures"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Capture"), QStringLiteral("Arrived"),
                                        QStringLiteral("Samples"), QStringLiteral("Trigger"),
                                        QStringLiteral("Pinned"), QStringLiteral("Reference")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (QTableWidgetItem* item = m_table->item(row, 0)) {
            Show(item->data(Qt::UserRole).toULongLong());
        }
    });
    m_dock->setWidget(m_table);
    m_dock->hide(); // shown from "&Toolbars and Docking Windows"
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown) {
            Refresh();
        }
    });

    // The copy is made on the engine's thread as soon as a capture is published; the window
    // hears of it through one queued call however many arrive meanwhile.
    m_listener = std::make_unique<CBurstListener>(
        m_source,
        [this](std::function<void()> call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        },
        [this] { Refresh(); },
        [this] {
            m_source.WithPublished([this](const CaptureView& c) {
                if (c.bitsPerSample == 32) {
                    m_history.Add(c);
                }
            });
        });
    Refresh();
}

CHistoryBar::~CHistoryBar() = default;

CHistoryBar::Place* CHistoryBar::PlaceOf(const std::shared_ptr<CKorvaneDoc>& doc) {
    std::erase_if(m_places, [](const Place& p) { return p.doc.expired(); });
    if (!doc) {
        return nullptr;
    }
    for (Place& p : m_places) {
        if (p.doc.lock() == doc) {
            return &p;
        }
    }
    m_places.push_back(Place{doc, 0, std::nullopt, false});
    return &m_places.back();
}

int32_t CHistoryBar::ShownIndex(const CKorvaneDoc& doc, const Place& place,
                                const std::vector<HistoryEntry>& entries) const {
    // A document that follows the captures shows the newest, or is about to: its views take
    // each one on the queued news that follows the history's copy.
    if (place.shown == 0 && doc.FollowsLive() && doc.CaptureNumber() >= 0) {
        return static_cast<int32_t>(entries.size()) - 1;
    }
    for (size_t k = entries.size(); k-- > 0;) {
        const bool shown = place.shown != 0 ? entries[k].id == place.shown
                                            : entries[k].number == doc.CaptureNumber();
        if (shown) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

QString CHistoryBar::PaneText() const {
    const std::vector<HistoryEntry> entries = m_history.Entries();
    if (entries.empty()) {
        return {};
    }
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    int32_t shown = -1;
    const Place* place = nullptr;
    if (doc) {
        for (const Place& p : m_places) {
            if (p.doc.lock() == doc) {
                place = &p;
            }
        }
        const Place live{doc, 0, std::nullopt, false};
        shown = ShownIndex(*doc, place != nullptr ? *place : live, entries);
    }
    QString text = shown >= 0
                       ? QStringLiteral("Capture %1 of %2").arg(shown + 1).arg(entries.size())
                       : QStringLiteral("Captures: %1").arg(entries.size());
    if (place != nullptr && place->reference) {
        const int32_t k = m_history.IndexOf(place->reference->id);
        text += k >= 0 ? QStringLiteral(" (reference %1)").arg(k + 1)
                       : QStringLiteral(" (reference: capture %1, no longer held)")
                             .arg(place->reference->number);
    }
    return text;
}

void CHistoryBar::Refresh() {
    const std::vector<HistoryEntry> entries = m_history.Entries();
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    Place* place = PlaceOf(doc);
    const int32_t shown = doc ? ShownIndex(*doc, *place, entries) : -1;
    const auto count = static_cast<int32_t>(entries.size());
    m_previous->setEnabled(doc && shown > 0);
    m_next->setEnabled(doc && shown >= 0 && shown + 1 < count);
    m_latest->setEnabled(doc && count > 0 && (place->shown != 0 || shown + 1 < count));
    m_pin->setEnabled(shown >= 0);
    m_pin->setChecked(shown >= 0 && entries[static_cast<size_t>(shown)].pinned);
    m_setReference->setEnabled(shown >= 0);
    m_showDifferences->setEnabled(doc != nullptr && place->reference.has_value());
    m_showDifferences->setChecked(doc != nullptr && place->differences);
    m_nextDifference->setEnabled(doc != nullptr && doc->HasReference());
    const QString text = PaneText();
    m_pane->setText(text);
    m_pane->setVisible(!text.isEmpty());
    if (!m_dock->isHidden()) {
        FillDock(entries, shown, place != nullptr && place->reference ? place->reference->id : 0);
    }
}

void CHistoryBar::FillDock(const std::vector<HistoryEntry>& entries, int32_t shown,
                           uint64_t reference) {
    m_table->setRowCount(static_cast<int>(entries.size()));
    for (size_t k = 0; k < entries.size(); ++k) {
        const HistoryEntry& e = entries[k];
        const QString cells[6] = {
            QString::number(e.number),
            QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(e.arrived.time_since_epoch())
                    .count())
                .toString(QStringLiteral("HH:mm:ss.zzz")),
            QString::number(e.samples),
            QString::number(e.triggerIndex),
            e.pinned ? QStringLiteral("pinned") : QString(),
            e.id == reference ? QStringLiteral("reference") : QString()};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(e.id));
            m_table->setItem(static_cast<int>(k), c, item);
        }
    }
    if (shown >= 0) {
        m_table->selectRow(shown);
    }
}

void CHistoryBar::ShowEntry(CKorvaneDoc& doc, Place& place, const HistoryEntry& entry,
                            bool latest) {
    place.shown = latest ? 0 : entry.id;
    doc.SetFollowsLive(latest);
    // Re-extracted as a new capture is: frozen signals keep what they hold.
    if (!doc.TakeCapture(entry.View())) {
        emit message(
            tr("Capture %1 not shown: not enough memory for its values").arg(entry.number));
    }
    ApplyReference(doc, place);
    doc.UpdateAllViews();
    Refresh();
}

void CHistoryBar::Show(uint64_t id) {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    Place* place = PlaceOf(doc);
    const std::optional<HistoryEntry> entry = m_history.Find(id);
    if (!doc || !entry) {
        return;
    }
    ShowEntry(*doc, *place, *entry, id == m_history.NewestId());
}

void CHistoryBar::OnPrevious() {
    Step(-1);
}

void CHistoryBar::OnNext() {
    Step(+1);
}

void CHistoryBar::Step(int32_t by) {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    if (!doc) {
        return;
    }
    const std::vector<HistoryEntry> entries = m_history.Entries();
    Place& place = *PlaceOf(doc);
    const int32_t shown = ShownIndex(*doc, place, entries);
    const int64_t to = int64_t{shown} + by;
    if (shown < 0 || to < 0 || to >= static_cast<int64_t>(entries.size())) {
        return;
    }
    const auto k = static_cast<size_t>(to);
    // Reaching the newest capture follows the captures again, as "Latest Capture" does.
    ShowEntry(*doc, place, entries[k], by > 0 && k + 1 == entries.size());
}

void CHistoryBar::OnLatest() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    const std::optional<HistoryEntry> newest = m_history.Find(m_history.NewestId());
    if (doc && newest) {
        ShowEntry(*doc, *PlaceOf(doc), *newest, true);
    }
}

void CHistoryBar::OnPin() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    if (!doc) {
        return;
    }
    const std::vector<HistoryEntry> entries = m_history.Entries();
    const int32_t shown = ShownIndex(*doc, *PlaceOf(doc), entries);
    if (shown >= 0) {
        const HistoryEntry& e = entries[static_cast<size_t>(shown)];
        m_history.SetPinned(e.id, !e.pinned);
    }
    Refresh();
}

void CHistoryBar::OnSetReference() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    if (!doc) {
        return;
    }
    const std::vector<HistoryEntry> entries = m_history.Entries();
    Place& place = *PlaceOf(doc);
    const int32_t shown = ShownIndex(*doc, place, entries);
    if (shown < 0) {
        return;
    }
    place.reference = entries[static_cast<size_t>(shown)];
    ApplyReference(*doc, place);
    doc->UpdateAllViews();
    Refresh();
}

void CHistoryBar::OnShowDifferences(bool shown) {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    if (!doc) {
        return;
    }
    Place& place = *PlaceOf(doc);
    place.differences = shown;
    ApplyReference(*doc, place);
    doc->UpdateAllViews();
    Refresh();
}

void CHistoryBar::ApplyReference(CKorvaneDoc& doc, const Place& place) {
    const bool wanted = place.differences && place.reference.has_value();
    if (!wanted) {
        if (doc.HasReference()) {
            doc.ClearReference();
        }
        return;
    }
    if (!doc.HasReference() || doc.ReferenceOwner() != place.reference->bytes) {
        doc.SetReference(place.reference->View(), place.reference->bytes);
    }
}

void CHistoryBar::OnNextDifference() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    CKorvaneView* view = m_activeView();
    if (!doc || view == nullptr || !doc->HasReference()) {
        return;
    }
    std::vector<const CSignal*> candidates;
    for (const auto& s : doc->m_signals) {
        if (s->m_selected) {
            candidates.push_back(s.get());
            break;
        }
    }
    if (candidates.empty()) {
        for (const auto& s : doc->m_signals) {
            candidates.push_back(s.get());
        }
    }
    const int32_t from = view->Marker1() >= 0 ? view->Marker1() + 1 : view->FirstSample();
    int32_t best = std::numeric_limits<int32_t>::max();
    for (const CSignal* s : candidates) {
        const std::vector<SampleRun>* runs = doc->Differences(*s);
        if (runs == nullptr) {
            continue;
        }
        // The start of the next run of differing samples: inside a run, the one after it.
        const SampleRun* r = RunAtOrAfter(*runs, from);
        if (r != nullptr && r->start < from) {
            r = RunAtOrAfter(*runs, r->end);
        }
        if (r != nullptr) {
            best = std::min(best, r->start);
        }
    }
    if (best == std::numeric_limits<int32_t>::max()) {
        emit message(tr("No further difference"));
        return;
    }
    view->SetMarker1(best);
    view->CentreSample(best);
}
