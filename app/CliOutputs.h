#pragma once
// The files a console run will write, checked before the first capture so that a run never
// takes its captures only to find it cannot keep them. Any thread; touches only the paths.

#include "app/CliOptions.h"

#include <string>

// Whether path could be written as the run will write it: a document replaces its file by
// way of a temporary beside it (replaces = true), an export writes the file itself. Leaves
// the file system as it found it. On failure error names the file and the reason.
bool ProbeOutputFile(const std::string& path, bool replaces, std::string& error);

// Every output file of the options: writable, and no file named for two outputs.
bool CheckOutputFiles(const CliOptions& options, std::string& error);
