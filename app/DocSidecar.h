// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file beside a document, NAME.KRVN.korvane: what a session adds to a document that the
// .KRVN bytes do not hold, as one JSON object. Version 1 knows "version", "samplePeriodSeconds"
// (absent without a period), "marker1" and "marker2" (sample numbers, -1 when unset),
// "firstSample" and "zoom", and "decoders": the document's decoder stacks in their order, as
// [{"stack": "uart:rx=0:baudrate=115200"}, ...], each stack in the text form the command line's
// --decode takes (absent without decoders, at most kMaxDecoderStacks); every other key is kept
// as it was read and written back, so what a later version adds survives a save by this one.
// Written after the document with every save, through a temporary file that replaces it; read
// when the document is opened. Both front ends use it. Any thread; no shared state.
//
// Nothing here can stop a document from opening or saving. A sidecar that cannot be used at
// all (not a regular file, not a JSON object, without a version) is ignored with a message for
// the status bar. In one that can, each known key is read on its own: a key that does not hold
// what it should costs only itself, is named in the message, and is written back by the next
// save as the file held it, unless the session has given that value since (then the new one
// is written). One written by a newer version (a version above 1) is never written over, in
// place or by a save to its path: its keys may mean what this version cannot know. The header
// stays clear of Qt's, whose keyword macros clash with the writers' parameter names in the
// console front end.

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

    bool operator==(const DocPlace&) const = default;
};

// A sidecar as read, and as it is to be written.
struct DocSidecar {
    static constexpr int kVersion = 1;

    // Every key read, as compact JSON text (empty when there was no usable file): the start of
    // what is written.
    std::string object;
    std::optional<double> samplePeriodSeconds;
    // The view's place, when the file held one or the frame supplied one. Without it a save
    // keeps the place the file held. A key that could not be read leaves its default here.
    std::optional<DocPlace> place;
    // The decoder stacks, when the file held them or the front end supplies them. Without them a
    // save keeps what the file held; an empty list removes the key.
    std::optional<std::vector<std::string>> decoders;
    // The known keys of object that could not be read, in the order of the message: each
    // stays in object as the file held it until a value given here takes its place.
    std::vector<std::string> unreadKeys;
};

// NAME.KRVN.korvane for NAME.KRVN.
std::string SidecarPath(const std::string& documentPath);

// Reads the sidecar beside documentPath into sidecar. True when one was read, if need be
// without the keys it names in message ("Ignored in NAME.KRVN.korvane: marker1 is not a sample
// number; zoom is not a zoom above 0"). False without a message when there is none; false with
// message ("Ignored NAME.KRVN.korvane: why") when it cannot be used: not a regular file, larger
// than a sidecar can be, unreadable, not a JSON object, without a version or of a newer one.
// Never waits: a FIFO or a device is refused before it is read. sidecar keeps what it held
// when false is returned.
bool ReadSidecar(const std::string& documentPath, DocSidecar& sidecar, std::string& message);

// The same for a sidecar's bytes, as if read from a file of that name (for the messages).
bool ReadSidecarBytes(const std::string& bytes, const std::string& fileName, DocSidecar& sidecar,
                      std::string& message);

// What became of a sidecar to be written.
enum class SidecarWrite {
    Written,
    LeftNewer, // a sidecar of a newer version is there and stays as it is
    Failed,
};

// Writes sidecar beside documentPath: its object with the known keys set from it, a key it
// could not read kept as it was while the value given for it is still the one read in its
// place. When Written, sidecar becomes what was written (a key given anew is no longer
// unread). Anything but Written comes with a message for the status bar.
SidecarWrite WriteSidecar(const std::string& documentPath, DocSidecar& sidecar,
                          std::string& message);

// Removes the sidecar beside documentPath: after its document was saved and the sidecar could
// not be written, the old one would describe another document. False when one is still there.
bool RemoveSidecar(const std::string& documentPath);
