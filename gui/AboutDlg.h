// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box: the program's name, version and licence, closed with OK. User-interface thread only.

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
