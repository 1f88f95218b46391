// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sample words a document holds, for its decoders. A document keeps no raw capture: its
// first signal is the source every other re-derives from, so the word is that signal's
// values put back at their field's place, and only the field's bits are known.
// User-interface thread (or whichever thread owns the document).

#include "decode/DecodeRequest.h"

class CKorvaneDoc;

// A copy of the words, which a decode may read on another thread while the document takes
// its next capture. An empty document gives no words and no known bits.
CaptureWords DocumentWords(const CKorvaneDoc& doc);
