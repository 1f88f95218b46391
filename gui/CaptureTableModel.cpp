// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/CaptureTableModel.h"

#include "model/CaptureHistory.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Keeps a table copy of a capture history, sorted by ascending id, and tells Qt of each change to
// it. Sync first removes the rows dropped since the count in m_drops, then appends the entries
// after its last id; it falls back on Reload, which rebuilds the copy, when the history cannot
// name the drops. Sync leaves the pinned flag of rows already present as it was, so a change there
// must come through UpdatePinned.
int64_t MsSinceEpoch(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

} // namespace

CCaptureTableModel::CCaptureTableModel(const CCaptureHistory& history, QObject* parent)
    : QAbstractTableModel(parent), m_history(history) {}

void CCaptureTableModel::Sync() {
    std::vector<uint64_t> dropped;
    const uint64_t drops = m_history.Drops();
    if (drops != m_drops) {
        // On false the dropped ids are not to be had, and removing rows one by one could leave
        // stale ones behind.
        if (!m_history.DroppedSince(m_drops, dropped)) {
            Reload();
            return;
        }
        m_drops = drops;
        for (const uint64_t id : dropped) {
            // Looked up anew for each id, since a removal shifts the rows below it. An entry that
            // came and went between two calls was never shown and gives -1.
            const int row = RowOf(id);
            if (row < 0)
                continue;
            beginRemoveRows({}, row, row);
            m_rows.erase(m_rows.begin() + row);
            endRemoveRows();
        }
    }
    // Relies on the order of m_rows: the last row has the highest id. With no rows, 0 asks for the
    // same entries as Reload does.
    const std::vector<HistoryEntry> added =
        m_history.EntriesAfter(m_rows.empty() ? 0 : m_rows.back().id);
    if (added.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    for (const HistoryEntry& e : added)
        m_rows.push_back(
            Row{e.id, e.number, e.samples, e.triggerIndex, MsSinceEpoch(e.arrived), e.pinned});
    endInsertRows();
}

void CCaptureTableModel::Reload() {
    beginResetModel();
    m_drops = m_history.Drops();
    m_rows.clear();
    for (const HistoryEntry& e : m_history.EntriesAfter(0))
        m_rows.push_back(
            Row{e.id, e.number, e.samples, e.triggerIndex, MsSinceEpoch(e.arrived), e.pinned});
    endResetModel();
}

void CCaptureTableModel::SetReference(uint64_t id) {
    if (id == m_reference)
        return;
    // Found before m_reference changes, so that the old cell is repainted too; a capture no longer
    // listed gives -1 and is passed over.
    const int before = RowOf(m_reference);
    m_reference = id;
    for (const int row : {before, RowOf(id)})
        if (row >= 0)
            emit dataChanged(index(row, kColumns - 1), index(row, kColumns - 1));
}

void CCaptureTableModel::UpdatePinned(uint64_t id, bool pinned) {
    const int row = RowOf(id);
    if (row < 0 || m_rows[size_t(row)].pinned == pinned)
        return;
    m_rows[size_t(row)].pinned = pinned;
    emit dataChanged(index(row, 4), index(row, 4));
}

uint64_t CCaptureTableModel::IdAt(int row) const {
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].id : 0;
}

int CCaptureTableModel::RowOf(uint64_t id) const {
    // A binary search, so m_rows must stay ascending by id. With ids 3, 5 and 9, looking for 5
    // gives row 1, while 6 stops at 9, differs and gives -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id,
                                     [](const Row& r, uint64_t x) { return r.id < x; });
    return it != m_rows.end() && it->id == id ? static_cast<int>(it - m_rows.begin()) : -1;
}

int CCaptureTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CCaptureTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant CCaptureTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row& r = m_rows[size_t(index.row())];
    // The id is given under this role whatever the column, so a view can get it from any cell.
    if (role == Qt::UserRole)
        return QVariant::fromValue<qulonglong>(r.id);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::number(r.number);
    case 1:
        return QDateTime::fromMSecsSinceEpoch(r.arrivedMs).toString(QStringLiteral("HH:mm:ss.zzz"));
    case 2:
        return QString::number(r.samples);
    case 3:
        return QString::number(r.triggerIndex);
    case 4:
        return r.pinned ? QStringLiteral("pinned") : QString();
    default:
        // The mark is worked out from m_reference on each request, not stored in the row, so
        // SetReference need only signal the two cells.
        return r.id == m_reference ? QStringLiteral("reference") : QString();
    }
}

QVariant CCaptureTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kHeaders[kColumns] = {"Capture", "Arrived", "Samples",
                                                   "Trigger", "Pinned",  "Reference"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kHeaders[section]);
}
