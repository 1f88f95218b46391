// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/AnnotationTableModel.h"

#include "model/SampleTime.h"

#include <algorithm>
#include <climits>

// Answers Qt's cell requests from a shared annotation list in two modes: unfiltered, where a table
// row is a position in the whole list, and filtered, where it is an index into m_shown. SetList
// and ShowAll lead to the first mode, ShowMatches to the second, which AppendMatches then fills.
// data turns a row into a reference through RefAt and reads the cell from the list's own rows, so
// the references in m_shown must belong to the list now set.
void CAnnotationTableModel::SetList(std::shared_ptr<const CAnnotationList> list,
                                    std::optional<double> period) {
    beginResetModel();
    // The cached reference and cursor belong to the old list; kept, they would make RefAt index
    // the new list with them.
    m_cachedRow = -1;
    m_list = std::move(list);
    m_period = period;
    m_filtered = false;
    m_shown.clear();
    endResetModel();
}

void CAnnotationTableModel::ShowMatches() {
    beginResetModel();
    m_filtered = true;
    m_shown.clear();
    endResetModel();
}

void CAnnotationTableModel::ShowAll() {
    if (!m_filtered) {
        return;
    }
    beginResetModel();
    m_filtered = false;
    m_shown.clear();
    endResetModel();
}

void CAnnotationTableModel::AppendMatches(const std::vector<AnnotationRef>& found) {
    // Matches that arrive after ShowAll or SetList are dropped here.
    if (found.empty() || !m_filtered) {
        return;
    }
    // A table row is an int: matches beyond its reach are not shown.
    const size_t room = size_t(INT_MAX) - std::min(m_shown.size(), size_t(INT_MAX));
    const size_t n = std::min(found.size(), room);
    if (n == 0) {
        return;
    }
    const int first = int(m_shown.size());
    // Qt takes an inclusive last row: 20 matches after 500 shown are rows 500 to 519.
    beginInsertRows({}, first, first + int(n) - 1);
    m_shown.insert(m_shown.end(), found.begin(), found.begin() + std::ptrdiff_t(n));
    endInsertRows();
}

AnnotationRef CAnnotationTableModel::RefAt(int row) const {
    if (m_filtered) {
        return m_shown[size_t(row)];
    }
    if (row != m_cachedRow) {
        // The next row from the one before walks on; any other is searched for.
        if (row != m_cachedRow + 1 || m_cachedRow < 0) {
            // The test for a negative cached row matters for row 0, which equals -1 + 1 and would
            // otherwise walk on from a cursor not yet set for this list.
            m_cursor = m_list->CursorAt(uint64_t(row));
        }
        // Next also moves m_cursor on, so after row 6 a request for row 7 needs no search.
        m_cachedRef = m_list->Next(m_cursor);
        m_cachedRow = row;
    }
    return m_cachedRef;
}

int CAnnotationTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || m_list == nullptr) {
        return 0;
    }
    const uint64_t n = m_filtered ? m_shown.size() : m_list->Size();
    return int(std::min<uint64_t>(n, INT_MAX));
}

int CAnnotationTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString CAnnotationTableModel::Sample(uint64_t sample) const {
    QString text = QString::number(sample);
    if (m_period) {
        text += QStringLiteral(" (%1)").arg(
            QString::fromStdString(FormatSeconds(double(sample) * *m_period)));
    }
    return text;
}

QVariant CAnnotationTableModel::data(const QModelIndex& index, int role) const {
    // rowCount is 0 for a null list, so this test also keeps a null m_list from being dereferenced
    // below.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AnnotationRef r = RefAt(index.row());
    const CAnnotationRow& row = *m_list->Rows()[r.row];
    const TrackAnnotation& a = row.At(r.index);
    switch (index.column()) {
    case Start:
        return Sample(a.start);
    case End:
        return Sample(a.end);
    case Decoder:
        return QString::fromStdString(row.Decoder());
    case Row:
        return QString::fromStdString(row.Label());
    case Class:
        return QString::fromStdString(row.ClassId(a.annClass));
    case Text: {
        const auto texts = row.Texts(a);
        return texts.empty() ? QString() : QString::fromStdString(texts.front());
    }
    default:
        return {};
    }
}

QVariant CAnnotationTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // These must stay in the order of the Column enum.
    static const char* const names[] = {"Start", "End", "Decoder", "Row", "Class", "Text"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}
