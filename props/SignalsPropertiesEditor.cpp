// SPDX-License-Identifier: GPL-3.0-or-later
// Signal Properties for several signals at once: an entry whose signals agree shows their value
// as the one-signal dialog does; one where they differ is blank, and stays as each signal has
// it unless the user fills it in.
#include "props/SignalPropertiesEditor.h"

#include "model/Signal.h"
#include "props/DecimalText.h"
#include "props/PropertiesDialog.h"

#include <array>
#include <functional>
#include <list>

namespace {

// Edits several signals through one dialog and records only the differences in a patch; the
// signals themselves are not written. EditSignalProperties declares the entries through CEntries,
// which compares the signals, binds each entry to a variable of its own and queues a closure that
// will read it. After OK, ReadAll runs those closures, and each fills its part of the patch only
// if the user changed something. The closures hold references to the patch, the dialog and the
// variables, so all of these must live until ReadAll is done.
const std::array<std::u16string, 4> kRadixTexts = {u"Unsigned", u"Signed", u"Hex", u"Binary"};

template <class T, class Get> bool Agree(const std::vector<const CSignal*>& chosen, Get get) {
    // A single signal agrees with itself, so it gets the ordinary entries with its values filled
    // in.
    for (const CSignal* s : chosen)
        if (!(T(get(*s)) == T(get(*chosen.front()))))
            return false;
    return true;
}

// One entry of the dialog and how its answer becomes part of the patch.
class CEntries {
public:
    // Both arguments are kept by reference and must outlive this object.
    CEntries(CPropertiesDialog& dlg, const std::vector<const CSignal*>& chosen)
        : m_dlg(dlg), m_signals(chosen) {}

    void Number(std::function<int32_t(const CSignal&)> get, std::optional<int32_t>& out,
                const QString& name, const QString& description) {
        // If all signals have 8, leaving 8 or typing it again sets nothing, while 12 sets out to
        // 12.
        if (Agree<int32_t>(m_signals, get)) {
            const int32_t common = get(*m_signals.front());
            int32_t& value = m_numbers.emplace_back(common);
            m_dlg.AddNumber(value, name, description);
            m_reads.push_back([this, &value, common, &out] {
                m_dlg.ReadNumber(value);
                if (value != common)
                    out = value;
            });
        } else {
            // A number entry cannot be empty, so differing values get a text entry, whose text is
            // parsed only if something was typed.
            Blank(name, description,
                  [&out](const std::u16string& text) { out = ReadDecimalInt(QStringView(text)); });
        }
    }
    void Bool(std::function<bool(const CSignal&)> get, std::optional<bool>& out,
              const QString& name, const QString& description) {
        if (Agree<bool>(m_signals, get)) {
            const bool common = get(*m_signals.front());
            bool& value = m_bools.emplace_back(common);
            m_dlg.AddBool(value, name, description);
            m_reads.push_back([this, &value, common, &out] {
                m_dlg.ReadBool(value);
                if (value != common)
                    out = value;
            });
        } else {
            // A bool has no third state to show disagreement, so a list that starts blank takes
            // its place.
            std::u16string& text = m_texts.emplace_back();
            m_dlg.AddList(text, name, description,
                          {QStringLiteral("True"), QStringLiteral("False")});
            m_reads.push_back([this, &text, &out] {
                m_dlg.ReadText(text);
                // Blank leaves out unset, so each signal keeps its own flag; "False" is an answer
                // and stores false.
                if (!text.empty())
                    out = text == u"True";
            });
        }
    }
    // A text entry: the common text, or blank where the signals differ.
    void Text(std::function<std::u16string(const CSignal&)> get,
              const std::function<void(const std::u16string&)>& set, const QString& name,
              const QString& description,
              const std::function<void(std::u16string&, const QString&, const QString&)>& add) {
        const bool agree = Agree<std::u16string>(m_signals, get);
        const std::u16string common = agree ? get(*m_signals.front()) : std::u16string();
        std::u16string& text = m_texts.emplace_back(common);
        // add is used only during this call, so it may refer to the caller's locals; set runs
        // after the dialog has closed and is therefore copied into the closure.
        add(text, name, description);
        m_reads.push_back([this, &text, common, set, agree] {
            m_dlg.ReadText(text);
            // Clearing a text the signals share counts as a change and passes an empty text to
            // set. Where they differ, common is empty, so an entry left blank changes nothing.
            if (text != common && (agree || !text.empty()))
                set(text);
        });
    }
    // To be called after DoModal, since the dialog has no values to hand out until it closes.
    void ReadAll() {
        for (const auto& read : m_reads)
            read();
    }

private:
    void Blank(const QString& name, const QString& description,
               std::function<void(const std::u16string&)> set) {
        std::u16string& text = m_texts.emplace_back();
        m_dlg.AddText(text, name, description);
        m_reads.push_back([this, &text, set] {
            m_dlg.ReadText(text);
            if (!text.empty())
                set(text);
        });
    }

    CPropertiesDialog& m_dlg;
    const std::vector<const CSignal*>& m_signals;
    // Lists keep every variable where it is: the dialog knows each by its address.
    std::list<int32_t> m_numbers;
    // A vector would not do here: std::vector<bool> packs its elements and has no bool whose
    // address could be bound.
    std::list<bool> m_bools;
    std::list<std::u16string> m_texts;
    // Each closure captures this and references into the lists, so the object must not be copied
    // or moved once entries are declared.
    std::vector<std::function<void()>> m_reads;
};

} // namespace

bool EditSignalProperties(const std::vector<const CSignal*>& chosen, SignalPatch& patch,
                          QWidget* parent) {
    // Needed before any entry is declared, because the entries read the first signal for the
    // common value.
    if (chosen.empty())
        return false;
    CPropertiesDialog dlg(200, 200, QStringLiteral("Signal Properties"), parent);
    CEntries entries(dlg, chosen);
    const auto text = [&dlg](std::u16string& v, const QString& n, const QString& d) {
        dlg.AddText(v, n, d);
    };
    entries.Text([](const CSignal& s) { return s.m_name; },
                 [&patch](const std::u16string& t) { patch.name = t; }, QStringLiteral("Name"),
                 QStringLiteral("Name of the signal"), text);
    entries.Number([](const CSignal& s) { return s.NumBits(); }, patch.numBits,
                   QStringLiteral("Num Bits"), QStringLiteral("Number of bits fom source"));
    entries.Number([](const CSignal& s) { return s.FirstBit(); }, patch.firstBit,
                   QStringLiteral("First Bit"), QStringLiteral("The first bit from source."));
    entries.Bool([](const CSignal& s) { return s.m_freeze; }, patch.freeze,
                 QStringLiteral("Freeze"),
                 QStringLiteral("The bits are freezed and not updated when trigged."));
    QStringList radixes;
    for (const std::u16string& r : kRadixTexts)
        radixes.append(QString::fromStdU16String(r));
    entries.Text(
        [](const CSignal& s) {
            // The radix is an index into the texts, so 2 shows "Hex". A value out of range shows
            // as blank; the test for negatives must precede the cast to size_t, which would make
            // them huge.
            return s.m_radix >= 0 && s.m_radix < int32_t(kRadixTexts.size())
                       ? kRadixTexts[size_t(s.m_radix)]
                       : std::u16string();
        },
        [&patch](const std::u16string& t) {
            // The reverse lookup: "Hex" is found at index 2 and stores 2. A text that matches none
            // leaves the radix unset.
            for (size_t r = 0; r < kRadixTexts.size(); ++r)
                if (t == kRadixTexts[r])
                    patch.radix = int32_t(r);
        },
        QStringLiteral("Radix"), QStringLiteral("Select radix for presentation"),
        [&dlg, &radixes](std::u16string& v, const QString& n, const QString& d) {
            dlg.AddList(v, n, d, radixes);
        });
    QStringList themes;
    // Options are the plain numbers from 0 to kThemeCount - 1, written just as the getter below
    // writes the signal's theme.
    for (int32_t t = 0; t < kThemeCount; ++t)
        themes.append(QString::number(t));
    entries.Text(
        [](const CSignal& s) { return QString::number(s.m_colorTheme).toStdU16String(); },
        [&patch](const std::u16string& t) { patch.colorTheme = ReadDecimalInt(QStringView(t)); },
        QStringLiteral("Color"), QStringLiteral("Select signal color theme"),
        [&dlg, &themes](std::u16string& v, const QString& n, const QString& d) {
            dlg.AddColorTheme(v, n, d, themes);
        });
    entries.Bool([](const CSignal& s) { return s.m_analog; }, patch.analog,
                 QStringLiteral("Analog"), QStringLiteral("Show the signal in an analog style"));
    // The order of calls is the order in the grid, and every entry declared from here on falls
    // inside this group.
    dlg.AddGroup(QStringLiteral("Analog"));
    entries.Number([](const CSignal& s) { return s.m_min; }, patch.min, QStringLiteral("Min"),
                   QStringLiteral("Min value"));
    entries.Number([](const CSignal& s) { return s.m_max; }, patch.max, QStringLiteral("Max"),
                   QStringLiteral("Max value"));
    entries.Number([](const CSignal& s) { return s.m_graphHeight; }, patch.graphHeight,
                   QStringLiteral("Hight"), QStringLiteral("Graph "));
    // Covers Cancel and a dialog that could not run; in both cases the patch has not been touched.
    if (dlg.DoModal() != CPropertiesDialog::IDOK)
        return false;
    entries.ReadAll();
    // With a patch that came in empty, OK without any change returns false just as Cancel does.
    return !patch.Empty();
}
