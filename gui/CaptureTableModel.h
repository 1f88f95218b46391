// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Captures" dock's rows: one per capture the history holds, oldest first, in six columns
// (number, arrival, samples, trigger, pinned, reference). The rows follow the history by what
// changed since they last looked (captures added, captures dropped), and a cell's text is made
// only when a view asks for it, so a refresh costs the same at any length of history.
// User-interface thread only.

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>

class CCaptureHistory;

class CCaptureTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;

    CCaptureTableModel(const CCaptureHistory& history, QObject* parent);

    // Brings the rows up to the history: appends the captures added, removes those dropped.
    void Sync();
    // The capture marked as the reference (0 for none).
    void SetReference(uint64_t id);
    // The capture's pinned mark as the history now holds it.
    void UpdatePinned(uint64_t id, bool pinned);
    // The capture's id on row row (0 when there is none), and the row of a capture (-1).
    uint64_t IdAt(int row) const;
    int RowOf(uint64_t id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        uint64_t id = 0;
        int32_t number = 0;
        int32_t samples = 0;
        int32_t triggerIndex = 0;
        int64_t arrivedMs = 0; // since the epoch
        bool pinned = false;
    };
    void Reload();

    const CCaptureHistory& m_history;
    std::deque<Row> m_rows; // ascending ids, as the history holds them
    uint64_t m_drops = 0;   // the history's drops the rows have seen
    uint64_t m_reference = 0;
};
