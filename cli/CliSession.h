// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the console front end: check the files, open the document, take the captures,
// write the files. Returns the process exit code (kExitOk, kExitFailed, kExitTimedOut,
// kExitInterrupted of CliOptions.h). User-interface thread; installs the SIGINT and SIGTERM
// handlers of the process.

#include "cli/CliOptions.h"

int RunCliSession(const CliOptions& options);
