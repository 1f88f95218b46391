// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcp/WcpEdits.h"

#include "model/DocCommands.h"
#include "model/KorvaneDoc.h"
#include "model/SignalEditor.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <new>

namespace {

// Accepts the new signal with the field and name already chosen.
class CFieldEditor : public ISignalEditor {
public:
    // Keeps a reference, not a copy: the item must outlive the editor, as it does in
    // AddFieldSignal.
    explicit CFieldEditor(const WcpItemPath& item) : m_item(item) {}
    // Fills in the new signal without asking anyone; true tells the caller to go ahead with the
    // add.
    bool Edit(CSignal& signal) override {
        signal.m_name = m_item.name;
        signal.SetAllBits(m_item.allBits);
        signal.SetField(m_item.firstBit, m_item.numBits);
        return true;
    }

private:
    const WcpItemPath& m_item;
};

// Bits run from 0 to 31, the width of a sample word, so "32", "-1" and empty text fail. The bit
// may be overwritten even on failure.
bool ReadBit(const QString& text, int32_t& bit) {
    bool ok = false;
    bit = text.trimmed().toInt(&ok);
    return ok && bit >= 0 && bit <= 31;
}

} // namespace

// Leaves item untouched on failure and sets error instead.
bool ParseItemPath(CKorvaneDoc& doc, std::u16string_view path, WcpItemPath& item,
                   std::string& error) {
    // Existing names are tried first and compared exactly, so a signal called "word[3]" is found
    // again instead of being added twice. With equal names, the first in the list wins.
    for (const auto& s : doc.Signals())
        if (s->m_name == path) {
            item = WcpItemPath{};
            item.existing = s.get();
            return true;
        }
    const QString text = QString::fromStdU16String(std::u16string(path));
    const auto refuse = [&] {
        error = QStringLiteral("\"%1\" is neither a signal of the document nor a field of the "
                               "sample word such as word[7:0], word[3] or data=word[15:8]")
                    .arg(text)
                    .toStdString();
        return false;
    };
    QString field = text.trimmed();
    // Without a "name=" in front, the field text itself becomes the name: "word[3]" is called
    // "word[3]", while "data=word[15:8]" is called "data".
    QString name = field;
    if (const qsizetype eq = field.indexOf(QLatin1Char('=')); eq >= 0) {
        name = field.left(eq).trimmed();
        field = field.mid(eq + 1).trimmed();
        // "=word[3]" is refused rather than giving a signal with no name.
        if (name.isEmpty())
            return refuse();
    }
    WcpItemPath parsed;
    parsed.name = name.toStdU16String();
    if (field == QStringLiteral("word")) {
        parsed.allBits = true;
        parsed.firstBit = 0;
        parsed.numBits = 32;
    } else {
        if (!field.startsWith(QStringLiteral("word[")) || !field.endsWith(QLatin1Char(']')))
            return refuse();
        // Drops the five characters of "word[" and the closing bracket: "word[7:0]" has 9, so 3
        // are taken, "7:0". For "word[]" nothing is left, and ReadBit refuses it.
        const QString inside = field.mid(5, field.size() - 6);
        const QStringList bounds = inside.split(QLatin1Char(':'));
        int32_t msb = 0, lsb = 0;
        if (bounds.size() == 1) {
            if (!ReadBit(bounds[0], msb))
                return refuse();
            lsb = msb;
        } else if (bounds.size() == 2) {
            // The higher bit must come first; "word[0:7]" is refused, not swapped.
            if (!ReadBit(bounds[0], msb) || !ReadBit(bounds[1], lsb) || msb < lsb)
                return refuse();
        } else {
            return refuse();
        }
        // The field is stored as lowest bit and width: [15:8] gives 8 and 8, and a single bit [3]
        // gives 3 and 1.
        parsed.firstBit = lsb;
        parsed.numBits = msb - lsb + 1;
    }
    item = parsed;
    return true;
}

CSignal* AddFieldSignal(CKorvaneDoc& doc, const WcpItemPath& item) {
    CFieldEditor editor(item);
    try {
        doc.OnSignalsAdd(editor);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The add appends, so the new signal is the last one in the list.
    return doc.Signals().empty() ? nullptr : doc.Signals().back().get();
}

// Turns ids into row numbers by walking the list once. The rows come out ascending and without
// repeats, even when an id is given twice.
bool RemoveSignals(CKorvaneDoc& doc, const std::vector<uint64_t>& ids) {
    std::vector<size_t> rows;
    size_t k = 0;
    for (const auto& s : doc.Signals()) {
        if (std::find(ids.begin(), ids.end(), s->Uid()) != ids.end())
            rows.push_back(k);
        ++k;
    }
    return doc.Execute(DocCommands::Remove(std::move(rows)));
}

bool SetSignalTheme(CKorvaneDoc& doc, CSignal& signal, int32_t theme) {
    // The theme is captured by value, as the command may apply the change again after this call
    // has returned.
    return doc.Execute(DocCommands::Change("Colour Theme", signal,
                                           [theme](CSignal& s) { s.m_colorTheme = theme; }));
}

bool RemoveAllButFirst(CKorvaneDoc& doc) {
    std::vector<size_t> rows;
    // Starting at row 1 spares the first signal; a list of one or none yields no rows.
    for (size_t k = 1; k < doc.Signals().size(); ++k)
        rows.push_back(k);
    return doc.Execute(DocCommands::Remove(std::move(rows)));
}
