#pragma once
// One run of the console front end: open the document, take the captures, write the files.
// Returns the process exit code: 0 success, 1 a file or the analyzer failed, 130 interrupted.

#include "app/CliOptions.h"

int RunCliSession(const CliOptions& options);
