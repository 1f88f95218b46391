// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-cli: the console front end. Finds or is given an analyzer, takes captures into a
// document as the windowed view does, and writes the document and its exports at the end.
// Standard output carries one line per capture for scripts; everything else goes to stderr.

#include "cli/CliDecode.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"

int main(int argc, char** argv) {
    CliOptions options;
    int rc = ParseCliOptions(argc, argv, options);
    if (rc >= 0)
        return rc;
    if (options.listDecoders)
        return ListDecoders();
    return RunCliSession(options);
}
