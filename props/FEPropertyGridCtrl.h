// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The grid of the properties dialog: the owner learns values only when the dialog closes, so a
// committed change neither notifies it nor marks the entry. User-interface thread only.

#include "props/PropertyGridCtrl.h"

class CFEPropertyGridCtrl : public CPropertyGridCtrl {
    Q_OBJECT
public:
    using CPropertyGridCtrl::CPropertyGridCtrl;
    ~CFEPropertyGridCtrl() override = default;

    void OnPropertyChanged(CPropertyGridProperty*) override {}
};
