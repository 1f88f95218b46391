// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the console front end: check the files, open the document, take the captures,
// write the files. Returns the process exit code (kExitOk, kExitFailed, kExitTimedOut of
// CliOptions.h, or 128 + the signal's number when interrupted). User-interface thread;
// installs the SIGINT, SIGTERM and SIGHUP handlers of the process.

#include "cli/CliOptions.h"

int RunCliSession(const CliOptions& options);
