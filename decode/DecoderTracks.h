// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the view draws for a decoder stack, made from what the decoders say: the rows of every
// decoder of the stack (each of its annotation rows, and one more for classes no row shows
// when such annotations come), labelled "NAME: row", with the annotations in them and the
// stack's error. Pure functions: any thread (the decode worker builds a finished decode's
// tracks, so the window only swaps them in).

#include "decode/DecodeRequest.h"
#include "model/AnnotationTrack.h"

#include <memory>
#include <string>
#include <vector>

// The track of a finished decode of the stack written as stackText. Rows that got no
// annotation are left out (a UART decoder reading only RX would show ten rows, half of them for
// TX); a track keeps one row at least.
std::shared_ptr<const AnnotationTrack> TrackFromOutcome(const std::string& stackText,
                                                        const StackOutcome& outcome);

// The track while the stack decodes, or of one that cannot be decoded: the rows previous had
// (may be null), emptied, or none when it had none; status written in.
std::shared_ptr<const AnnotationTrack> EmptyTrack(const std::string& stackText,
                                                  const AnnotationTrack* previous,
                                                  const std::string& status, bool failed);
