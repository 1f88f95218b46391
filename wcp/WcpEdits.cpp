// SPDX-License-Identifier: GPL-3.0-or-later
#include "wcp/WcpEdits.h"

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
    explicit CFieldEditor(const WcpItemPath& item) : m_item(item) {}
    bool Edit(CSignal& signal) override {
        signal.m_name = m_item.name;
        signal.SetAllBits(m_item.allBits);
        signal.SetField(m_item.firstBit, m_item.numBits);
        return true;
    }

private:
    const WcpItemPath& m_item;
};

bool ReadBit(const QString& text, int32_t& bit) {
    bool ok = false;
    bit = text.trimmed().toInt(&ok);
    return ok && bit >= 0 && bit <= 31;
}

} // namespace

bool ParseItemPath(CKorvaneDoc& doc, std::u16string_view path, WcpItemPath& item,
                   std::string& error) {
    for (const auto& s : doc.m_signals)
        if (s->m_name == path) {
            item = WcpItemPath{};
            item.existing = s.get();
            return true;
        }
    const QString text = QString::fromStdU16String(std::u16string(path));
    const auto refuse = [&] {
        error = "\"" + text.toStdString() +
                "\" is neither a signal of the document nor a field of the sample word such as "
                "word[7:0], word[3] or data=word[15:8]";
        return false;
    };
    QString field = text.trimmed();
    QString name = field;
    if (const qsizetype eq = field.indexOf(QLatin1Char('=')); eq >= 0) {
        name = field.left(eq).trimmed();
        field = field.mid(eq + 1).trimmed();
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
        const QString inside = field.mid(5, field.size() - 6);
        const QStringList bounds = inside.split(QLatin1Char(':'));
        int32_t msb = 0, lsb = 0;
        if (bounds.size() == 1) {
            if (!ReadBit(bounds[0], msb))
                return refuse();
            lsb = msb;
        } else if (bounds.size() == 2) {
            if (!ReadBit(bounds[0], msb) || !ReadBit(bounds[1], lsb) || msb < lsb)
                return refuse();
        } else {
            return refuse();
        }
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
    return doc.m_signals.empty() ? nullptr : doc.m_signals.back().get();
}

bool RemoveSignals(CKorvaneDoc& doc, const std::vector<uint64_t>& ids) {
    const size_t before = doc.m_signals.size();
    doc.m_signals.remove_if([&](const std::unique_ptr<CSignal>& s) {
        return std::find(ids.begin(), ids.end(), s->Uid()) != ids.end();
    });
    return doc.m_signals.size() != before;
}

bool SetSignalTheme(CKorvaneDoc&, CSignal& signal, int32_t theme) {
    if (signal.m_colorTheme == theme)
        return false;
    signal.m_colorTheme = theme;
    return true;
}

bool RemoveAllButFirst(CKorvaneDoc& doc) {
    if (doc.m_signals.size() <= 1)
        return false;
    doc.m_signals.resize(1);
    return true;
}
