// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file beside a document, NAME.KRVN.korvane: what a session adds to a document that the
// .KRVN bytes do not hold, as one JSON object. Version 1 knows "version", "samplePeriodSeconds"
// (absent without a period), "marker1" and "marker2" (sample numbers, -1 when unset),
// "firstSample" and "zoom", and "decoders": the document's decoder stacks in their order, as
// [{"stack": "uart:rx=0:baudrate=115200"}, ...], each stack in the text form the command line's
// --decode takes (absent without decoders); every other key is kept as it was read and written
// back, so what a later version adds survives a save by this one. Written after the document with
// every save, through a temporary file that replaces it; read when the document is opened. Both
// front ends use it. Any thread; no shared state.
//
// Nothing here can stop a document from opening or saving: a sidecar that cannot be used is
// ignored with a message for the status bar; a "decoders" value that is not such a list is
// ignored alone, with its own message, and the rest is read. One written by a newer version (a
// version above 1) is never written over, in place or by a save to its path: its keys may mean what
// this version cannot know. The header stays clear of Qt's, whose keyword macros clash with the
// writers' parameter names in the console front end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a view of the document stands. The frame hands it over when the document is saved and
// is given it when the document is opened.
struct DocPlace {
    int32_t marker1 = -1; // -1: not set
    int32_t marker2 = -1;
    int32_t firstSample = 0;
    double zoom = 20.0; // the zoom a new view starts with
};

// A sidecar as read, and as it is to be written.
struct DocSidecar {
    static constexpr int kVersion = 1;

    // Every key read, as compact JSON text (empty when there was no usable file): the start of
    // what is written.
    std::string object;
    std::optional<double> samplePeriodSeconds;
    // The view's place, when the file held one or the frame supplied one. Without it a save
    // keeps the place the file held.
    std::optional<DocPlace> place;
    // The decoder stacks, when the file held them or the front end supplies them. Without them a
    // save keeps what the file held; an empty list removes the key.
    std::optional<std::vector<std::string>> decoders;
};

// NAME.KRVN.korvane for NAME.KRVN.
std::string SidecarPath(const std::string& documentPath);

// Reads the sidecar beside documentPath into sidecar. True when one was read; false without a
// message when there is none, false with message ("Ignored NAME.KRVN.korvane: why") when it
// cannot be used: unreadable, not a JSON object, without a version or of a newer one, or with a
// known key that does not hold what it should. sidecar keeps what it held then, except that an
// object of this version with a bad key still lends its other keys to the next save. A bad
// "decoders" value alone gives true with a message ("Ignored the decoders in
// NAME.KRVN.korvane: why") and no decoders.
bool ReadSidecar(const std::string& documentPath, DocSidecar& sidecar, std::string& message);

// What became of a sidecar to be written.
enum class SidecarWrite {
    Written,
    LeftNewer, // a sidecar of a newer version is there and stays as it is
    Failed,
};

// Writes sidecar beside documentPath: its object with the known keys set from it. Anything but
// Written comes with a message for the status bar.
SidecarWrite WriteSidecar(const std::string& documentPath, const DocSidecar& sidecar,
                          std::string& message);
