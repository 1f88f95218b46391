// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --measure in a console run: the statistics of the named signals of the document over
// --range or the whole capture, one line a quantity on standard output. User-interface thread.

#include "cli/CliOptions.h"

class CKorvaneDoc;

// Prints every --measure signal's statistics. Returns the exit code: kExitUsage for a name
// the document has no signal of or a range that cannot be read.
int RunMeasure(const CliOptions& o, const CKorvaneDoc& doc);
