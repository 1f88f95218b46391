// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// korvane-cli --wcp-listen: the Waveform Control Protocol served over the console's document,
// for rigs without a display. Captures are taken only when a command asks (Run, Trig Now); the
// commands that need a window change only what the document stores. Serves until a client's
// shutdown or an interrupt. User-interface thread (the one that runs main).

#include "cli/CliOptions.h"

class CKorvaneDoc;

// Returns the exit code: kExitOk after a shutdown, 128 + its number after a signal, kExitFailed
// when the port or the analyzer cannot be had.
int RunWcpServe(const CliOptions& o, CKorvaneDoc& doc);
