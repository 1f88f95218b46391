// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TaskDialog.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

// Runs a modal choice whose result is the id of the command link clicked. The caller sets the
// texts, adds the commands, gives notes to ids already added, and then calls DoModal. Each way out
// ends in done: a link passes its own id, while Cancel, Escape and closing the window arrive
// through reject. An id equal to kIdCancel could therefore not be told from a cancelled dialog.
CTaskDialog::CTaskDialog(QWidget* parent)
    : QDialog(parent), m_instruction(new QLabel(this)), m_content(new QLabel(this)),
      m_commands(new QVBoxLayout) {
    QFont big = m_instruction->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_instruction->setFont(big);
    m_instruction->setWordWrap(true);
    m_content->setWordWrap(true);
    // Stays hidden until SetTexts brings a non-empty content, so an empty label takes no room.
    m_content->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTaskDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_instruction);
    layout->addWidget(m_content);
    // Placed while still empty, so that links added later appear between the content and the
    // stretch.
    layout->addLayout(m_commands);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void CTaskDialog::SetTexts(const std::string& title, const std::string& mainInstruction,
                           const std::string& content) {
    setWindowTitle(QString::fromStdString(title));
    m_instruction->setText(QString::fromStdString(mainInstruction));
    m_content->setText(QString::fromStdString(content));
    m_content->setVisible(!content.empty());
}

void CTaskDialog::AddCommandControl(int id, const std::string& caption, bool enabled) {
    auto* button = new QCommandLinkButton(QString::fromStdString(caption), this);
    button->setEnabled(enabled);
    connect(button, &QCommandLinkButton::clicked, this, [this, id] { done(id); });
    // Has to be tested before addWidget, as the layout is empty only for the first link.
    if (m_commands->isEmpty())
        button->setFocus();
    m_commands->addWidget(button);
    m_buttons[id] = button;
}

void CTaskDialog::SetCommandNote(int id, const std::string& note) {
    // A note for an id that was not added is ignored.
    if (auto it = m_buttons.find(id); it != m_buttons.end())
        it->second->setDescription(QString::fromStdString(note));
}

// The current window flags are passed to setParent because its one-argument form clears them and
// would embed the dialog in the parent as a plain child widget.
int CTaskDialog::DoModal() {
    // Modal over whatever window the user is looking at, like the start-up's main frame.
    if (parentWidget() == nullptr && QApplication::activeWindow() != nullptr)
        setParent(QApplication::activeWindow(), windowFlags());
    return exec();
}

// QDialog's own reject would end with QDialog::Rejected instead of the chooser's cancel id.
void CTaskDialog::reject() {
    done(kIdCancel);
}
