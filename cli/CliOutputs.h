// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files a console run will write, checked before the first capture so that a run never
// takes its captures only to find it cannot keep them. Any thread; touches only the paths.

#include "cli/CliOptions.h"

#include <string>

// Whether path could be written as the run will write it: a document replaces its file by
// way of a temporary beside it (replaces = true), an export writes the file itself. Leaves
// the file system as it found it. On failure error names the file and the reason.
bool ProbeOutputFile(const std::string& path, bool replaces, std::string& error);

// Every output file of the options: writable, and no file named for two outputs.
bool CheckOutputFiles(const CliOptions& options, std::string& error);

// The document a run keeps its n-th capture in under --history-dir: DIR/capture-000001.KRVN.
std::string HistoryPath(const std::string& dir, uint64_t n);
// The highest n of the capture-N.KRVN documents already in dir (0 when there is none), so
// that a run numbers on after them instead of replacing them.
uint64_t LastHistoryNumber(const std::string& dir);
