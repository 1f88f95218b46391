// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

// Builds the whole dialog once, in the constructor: an icon beside two stacked labels, with an OK
// button below that closes the dialog through accept.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Korvane"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    // The version is read here and not again, so the application version must be set before the
    // dialog is constructed.
    auto* text = new QLabel(QStringLiteral("Korvane, Version %1\n\nLogic analyzer front end")
                                .arg(QApplication::applicationVersion()),
                            this);
    auto* licence = new QLabel(QStringLiteral("License GPL-3.0-or-later"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(text);
    texts->addWidget(licence);
    row->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
