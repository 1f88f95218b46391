// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's pictures of the waveforms (--export-png, --export-svg). They are drawn by the
// window's own drawing code, which the console does not link: korvane-picture, a program of the
// windowed layer, draws them off screen from a copy of the document in a private temporary
// folder. It is looked for only where this program lies (beside it in the build tree, in
// ../libexec/korvane once installed), never on PATH, and run with its arguments as a list,
// never through a shell. Main thread only (it waits for the program).

#include <cstdint>
#include <optional>
#include <string>

class CKorvaneDoc;

struct PictureJob {
    std::string path;
    bool svg = false;
    int32_t width = 0;
    int64_t first = -1; // the samples first..last, or the whole capture when first < 0
    int64_t last = -1;
    bool printTheme = false;
};

// The renderer that sits where this program lies; empty with a message when there is none.
std::string PictureProgram(std::string& error);
// Writes the picture of doc; false with a message (the renderer's own, or why it did not run).
bool WritePictureFile(CKorvaneDoc& doc, const PictureJob& job, std::string& error);
