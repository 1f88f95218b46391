// SPDX-License-Identifier: GPL-3.0-or-later
#include "props/PropertiesDialog.h"

#include "props/ColorMapperProperty.h"
#include "props/PropertyGridProperty.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>

namespace {

// Runs a modal property grid whose entries are keyed by the addresses of the caller's variables.
// The Add methods store that address as the entry's id, DoModal lays out the window and runs it,
// done copies the entries' values into m_valueMap, and the Read methods look the address up again
// and write the variable. A variable must therefore stay at one address from its Add call to its
// Read call. The values are collected after Cancel too, so the caller has to check DoModal's
// result before reading.
constexpr int kGridId = 3456;

// Dialog units follow the dialog's font: a quarter of its average character width across,
// an eighth of its character height down.
QSize DialogUnitsToPixels(const QFont& font, int cx, int cy) {
    const QFontMetrics fm(font);
    const int alphabet = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds it: 364 pixels give 14, then 15 / 2 = 7.
    const int baseX = (alphabet / 26 + 1) / 2;
    const int baseY = fm.height();
    // Half the divisor is added so the division rounds. With baseX 7 and baseY 16, 200 x 200 units
    // become 1402 / 4 = 350 by 3204 / 8 = 400 pixels.
    return {(cx * baseX + 2) / 4, (cy * baseY + 4) / 8};
}

} // namespace

CPropertiesDialog::CPropertiesDialog(uint16_t width, uint16_t height, const QString& caption,
                                     QWidget* parent)
    : QDialog(parent != nullptr ? parent : QApplication::activeWindow(),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_font(QFontDatabase::systemFont(QFontDatabase::GeneralFont)), m_grid(this),
      m_okButton(tr("OK"), this), m_cancelButton(tr("Cancel"), this), m_width(width),
      m_height(height), m_caption(caption) {
    // Holds only until InitDialog sets the caption.
    setWindowTitle(m_templateTitle);
    m_grid.setProperty("controlId", kGridId);
    for (QPushButton* button : {&m_okButton, &m_cancelButton}) {
        // Plain push buttons: neither is the default that Enter would press.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFont(m_font);
    }
    // Tab never reaches the buttons and Return opens an editor: this is the keyboard's OK.
    m_okButton.setAccessibleDescription(tr("Ctrl+Return accepts the dialog"));
    m_okButton.setToolTip(tr("OK (Ctrl+Return)"));
    connect(&m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CPropertiesDialog::~CPropertiesDialog() {
    // DoModal has normally removed the filter already; Qt ignores the removal of one that is not
    // installed.
    qApp->removeEventFilter(this);
}

int CPropertiesDialog::DoModal() {
    // A dialog already on screen is not run a second time; -1 differs from both IDOK and IDCANCEL.
    if (isVisible()) {
        return -1;
    }
    InitDialog();
    // The Tab rule must see keys before the grid's editors do, as a message filter would.
    qApp->installEventFilter(this);
    const int result = exec();
    qApp->removeEventFilter(this);
    // Qt's own code for a rejected dialog is 0, so results are translated rather than passed on.
    return result == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPropertiesDialog::InitDialog() {
    const QSize client = DialogUnitsToPixels(font(), m_width, m_height);
    setFixedSize(client);
    setWindowTitle(m_caption);
    const int w = client.width();
    const int h = client.height();
    // From here on the measures are pixels, not dialog units. For a 350 x 400 client the grid ends
    // at 360 and the buttons span 368 to 392, with Cancel from x = 230 and OK from x = 290.
    const int gridBottom = h - 40;
    m_grid.setGeometry(0, 0, w, gridBottom);
    m_grid.EnableHeaderCtrl(true, tr("Property"), tr("Value"));
    m_grid.SetVSDotNetLook(true);
    m_grid.EnableDescriptionArea(true);
    m_grid.MarkModifiedProperties(true);
    m_okButton.setGeometry(w - 60, h - 32, 55, 24);
    m_cancelButton.setGeometry(w - 120, h - 32, 55, 24);
    m_grid.setFocus();
}

void CPropertiesDialog::done(int result) {
    // Every way out passes here, so the values are there to read after OK and Cancel alike.
    for (int i = 0; i < m_grid.GetPropertyCount(); ++i) {
        CollectValues(m_grid.GetProperty(i));
    }
    // Must come last: it hides the dialog and ends exec, and the map has to be filled by the time
    // DoModal returns.
    QDialog::done(result);
}

void CPropertiesDialog::CollectValues(const CPropertyGridProperty* prop) {
    // Id 0 means that no variable is bound, as for the groups AddGroup makes; their sub-entries
    // are still visited. If two entries share a variable, the one visited later wins.
    if (prop->GetData() != 0) {
        m_valueMap[prop->GetData()] = prop->GetValue();
    }
    for (int i = 0; i < prop->GetSubItemsCount(); ++i) {
        CollectValues(prop->GetSubItem(i));
    }
}

bool CPropertiesDialog::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application, so it also sees events for objects that are not widgets.
    // This test has to come before the casts to QWidget below.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out so that the keypad's Enter counts too, while Ctrl+Shift+Return
    // does not match.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
        static_cast<QWidget*>(watched)->window() == this) {
        // The focus leaving an open editor commits what was typed, as a click on OK does.
        m_okButton.setFocus(Qt::OtherFocusReason);
        accept();
        return true;
    }
    // Ctrl+Tab, Alt+Tab and keys meant for other windows go on to their receiver.
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
        static_cast<QWidget*>(watched)->window() != this) {
        return false;
    }
    // Shift is not consulted: Shift+Tab moves forward too, and the focus never reaches the
    // buttons by keyboard.
    if (!m_grid.TakeTab()) {
        MoveSelectionOnTab();
    }
    // The key is swallowed even if no selection moved; otherwise Qt would pass the focus along its
    // own Tab chain.
    return true;
}

void CPropertiesDialog::MoveSelectionOnTab() {
    const int count = m_grid.GetPropertyCount();
    if (count == 0) {
        return;
    }
    CPropertyGridProperty* selected = m_grid.GetCurSel();
    if (selected == nullptr) {
        m_grid.SetCurSel(m_grid.GetProperty(0));
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (m_grid.GetProperty(i) == selected) {
            // Wraps at the end: with 3 top-level entries, index 2 leads to (2 + 1) % 3 = 0.
            m_grid.SetCurSel(m_grid.GetProperty((i + 1) % count));
            return;
        }
    }
    // An entry inside a group keeps the selection.
}

CPropertyGridProperty* CPropertiesDialog::Place(std::unique_ptr<CPropertyGridProperty> prop) {
    // Taken before the move, which leaves prop null. The pointer stays valid because the group or
    // the grid now owns the entry.
    CPropertyGridProperty* placed = prop.get();
    if (m_currentGroup != nullptr) {
        m_currentGroup->AddSubItem(std::move(prop));
    } else {
        m_grid.AddProperty(std::move(prop), true, true);
    }
    return placed;
}

void CPropertiesDialog::AddText(std::u16string& variable, const QString& name,
                                const QString& description) {
    Place(std::make_unique<CPropertyGridProperty>(name, QString::fromStdU16String(variable),
                                                  description, IdOf(&variable)));
}

void CPropertiesDialog::AddNumber(int32_t& variable, const QString& name,
                                  const QString& description) {
    // The variant's type fixes the entry's kind, so an int here means that edits are converted
    // back to an int.
    Place(std::make_unique<CPropertyGridProperty>(name, QVariant(int(variable)), description,
                                                  IdOf(&variable)));
}

void CPropertiesDialog::AddBool(bool& variable, const QString& name, const QString& description) {
    Place(std::make_unique<CPropertyGridProperty>(name, QVariant(variable), description,
                                                  IdOf(&variable)));
}

void CPropertiesDialog::AddList(std::u16string& variable, const QString& name,
                                const QString& description, const QStringList& options) {
    auto prop = std::make_unique<CPropertyGridProperty>(name, QString::fromStdU16String(variable),
                                                        description, IdOf(&variable));
    for (const QString& option : options) {
        prop->AddOption(option);
    }
    // Only the options can be chosen, yet the starting text need not be one of them, so a list may
    // open blank.
    prop->AllowEdit(false);
    Place(std::move(prop));
}

void CPropertiesDialog::AddColorTheme(std::u16string& variable, const QString& name,
                                      const QString& description, const QStringList& options) {
    auto prop = std::make_unique<CColorMapperProperty>(name, QString::fromStdU16String(variable),
                                                       description, IdOf(&variable));
    for (const QString& option : options) {
        prop->AddOption(option);
    }
    prop->AllowEdit(false);
    Place(std::move(prop));
}

void CPropertiesDialog::AddGroup(const QString& name) {
    // Place still sees the previous group, so a second group nests inside the first before
    // becoming the current one. Nothing leads back to the top level.
    m_currentGroup = Place(std::make_unique<CPropertyGridProperty>(name));
}

const QVariant* CPropertiesDialog::Find(const void* variable) const {
    // The address serves as a key only and is not dereferenced. Before a run has closed, or for a
    // variable that was never bound, the result is null.
    const auto it = m_valueMap.find(IdOf(variable));
    return it != m_valueMap.end() ? &it->second : nullptr;
}

bool CPropertiesDialog::ReadNumber(int32_t& variable) const {
    const QVariant* value = Find(&variable);
    if (value == nullptr) {
        return false;
    }
    variable = value->toInt();
    return true;
}

bool CPropertiesDialog::ReadBool(bool& variable) const {
    const QVariant* value = Find(&variable);
    if (value == nullptr) {
        return false;
    }
    variable = value->toBool();
    return true;
}

bool CPropertiesDialog::ReadText(std::u16string& variable) const {
    const QVariant* value = Find(&variable);
    if (value == nullptr) {
        return false;
    }
    variable = value->toString().toStdU16String();
    return true;
}
