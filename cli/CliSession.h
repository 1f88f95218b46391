// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the console front end: check the files, open the document, take the captures,
// write the files. Returns the process exit code (kExitOk, kExitFailed, kExitTimedOut of
// CliOptions.h, or 128 + the signal's number when interrupted). User-interface thread;
// installs the SIGINT, SIGTERM and SIGHUP handlers of the process.

#include "cli/CliOptions.h"

#include <memory>
#include <string>

class CKorvaneAppCore;
class CKorvaneDoc;
class SimAnalyzer;
struct DocSidecar;

int RunCliSession(const CliOptions& options);

// The analyzer of --simulate, started on 127.0.0.1 with discovery kept to the loopback
// adapter; null, with the reason said and the application core's exit sequence run, when it
// cannot start.
std::unique_ptr<SimAnalyzer> StartSimulated(CKorvaneAppCore& app);

// Writes the file beside a document saved to path with the document's period, over what
// sidecar (the one read with the document) holds; says on standard error what went wrong. False
// when it could not be written. Nothing is written where there is nothing to keep.
bool SaveSidecar(const std::string& path, const CKorvaneDoc& doc, DocSidecar sidecar);
