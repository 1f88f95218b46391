// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/SignalPropertiesEditor.h"

#include "model/Signal.h"
#include "props/DecimalText.h"
#include "props/PropertiesDialog.h"

#include <array>

namespace {

// In the order of the radix numbers.
const std::array<std::u16string, 4> kRadixTexts = {u"Unsigned", u"Signed", u"Hex", u"Binary"};

// A number outside 0 to 3 gives an empty text. It equals none of the radix texts, so the stored
// number survives unless the user picks an option.
std::u16string RadixText(int32_t radix) {
    return radix >= 0 && radix < int32_t(kRadixTexts.size()) ? kRadixTexts[size_t(radix)]
                                                             : std::u16string();
}

QStringList RadixOptions() {
    QStringList options;
    for (const std::u16string& text : kRadixTexts) {
        options.append(QString::fromStdU16String(text));
    }
    return options;
}

} // namespace

// Each value is registered with an Add call and, after OK, fetched by a Read call on the same
// variable, so a new entry needs both. Values that need conversion or must be set together pass
// through locals that live across the dialog: the bit field, the radix and the colour theme.
bool CSignalPropertiesEditor::Edit(CSignal& signal) {
    CPropertiesDialog dlg(200, 200, QStringLiteral("Signal Properties"), m_parent);
    // The field is edited in locals and set as a whole, so its mask always matches it.
    int32_t numBits = signal.NumBits();
    int32_t firstBit = signal.FirstBit();
    dlg.AddText(signal.m_name, QStringLiteral("Name"), QStringLiteral("Name of the signal"));
    dlg.AddNumber(numBits, QStringLiteral("Num Bits"), QStringLiteral("Number of bits fom source"));
    dlg.AddNumber(firstBit, QStringLiteral("First Bit"),
                  QStringLiteral("The first bit from source."));
    dlg.AddBool(signal.m_freeze, QStringLiteral("Freeze"),
                QStringLiteral("The bits are freezed and not updated when trigged."));

    std::u16string radixText = RadixText(signal.m_radix);
    dlg.AddList(radixText, QStringLiteral("Radix"), QStringLiteral("Select radix for presentation"),
                RadixOptions());

    // The theme is a number in the signal but a list choice in the dialog, so it travels as
    // decimal text: theme 2 is offered as "2".
    std::u16string themeText = QString::number(signal.m_colorTheme).toStdU16String();
    QStringList themes;
    for (int32_t t = 0; t < kThemeCount; ++t) {
        themes.append(QString::number(t));
    }
    dlg.AddColorTheme(themeText, QStringLiteral("Color"),
                      QStringLiteral("Select signal color theme"), themes);

    dlg.AddBool(signal.m_analog, QStringLiteral("Analog"),
                QStringLiteral("Show the signal in an analog style"));
    dlg.AddGroup(QStringLiteral("Analog"));
    dlg.AddNumber(signal.m_min, QStringLiteral("Min"), QStringLiteral("Min value"));
    dlg.AddNumber(signal.m_max, QStringLiteral("Max"), QStringLiteral("Max value"));
    dlg.AddNumber(signal.m_graphHeight, QStringLiteral("Hight"), QStringLiteral("Graph "));

    // This method has written nothing to the signal up to here, so leaving without OK skips the
    // field update and all the conversions below.
    if (dlg.DoModal() != CPropertiesDialog::IDOK) {
        return false;
    }

    dlg.ReadText(signal.m_name);
    dlg.ReadNumber(numBits);
    dlg.ReadNumber(firstBit);
    // Both numbers must have been read by now, since SetField takes them as a pair.
    signal.SetField(firstBit, numBits);
    dlg.ReadBool(signal.m_freeze);
    dlg.ReadText(radixText);
    for (size_t r = 0; r < kRadixTexts.size(); ++r) {
        // A text that is none of the radixes keeps the stored one.
        if (radixText == kRadixTexts[r]) {
            // The position in the table is the radix number: "Hex" is found at index 2 and stores
            // 2.
            signal.m_radix = int32_t(r);
        }
    }
    dlg.ReadText(themeText);
    signal.m_colorTheme = ReadDecimalInt(QStringView(themeText));
    dlg.ReadBool(signal.m_analog);
    dlg.ReadNumber(signal.m_min);
    dlg.ReadNumber(signal.m_max);
    dlg.ReadNumber(signal.m_graphHeight);
    return true;
}
