// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Decoded Data dock's table: a row per annotation shown (start, end, decoder, annotation
// row, class, text), read from the decoders' own rows when Qt asks for a cell, so that a table
// of millions of rows costs no copy of them: the whole list in time order, or the matches of a
// filter as they arrive. User-interface thread only.

#include "model/AnnotationSearch.h"

#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <vector>

class CAnnotationTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    enum Column { Start, End, Decoder, Row, Class, Text, ColumnCount };

    // Shows every annotation of list (none for null); times with a period.
    void SetList(std::shared_ptr<const CAnnotationList> list, std::optional<double> period);
    const std::shared_ptr<const CAnnotationList>& List() const { return m_list; }
    // From now on shows only the matches appended, none at first.
    void ShowMatches();
    // Every annotation again.
    void ShowAll();
    void AppendMatches(const std::vector<AnnotationRef>& found);
    // The matches shown; null while every annotation is.
    const std::vector<AnnotationRef>* Shown() const { return m_filtered ? &m_shown : nullptr; }
    AnnotationRef RefAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString Sample(uint64_t sample) const;

    std::shared_ptr<const CAnnotationList> m_list;
    std::optional<double> m_period;
    bool m_filtered = false;
    std::vector<AnnotationRef> m_shown;
    // The last row looked up in the whole list, and where the one after it stands: Qt asks
    // for every cell and role of a row in turn, and the rows of a screen one after another.
    mutable int m_cachedRow = -1;
    mutable AnnotationRef m_cachedRef;
    mutable std::vector<uint32_t> m_cursor;
};
