#pragma once
// Accepts a signal with the settings it has, as if its properties dialog were confirmed
// unchanged. Stands where no properties dialog is available. Any thread that owns the signal.

#include "model/SignalEditor.h"

class CAcceptingEditor : public ISignalEditor {
public:
    bool Edit(CSignal&) override { return true; }
};
