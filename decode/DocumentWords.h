// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sample words a document holds, for its decoders. A document keeps no raw capture, only
// each signal's field of it, so the words are put back together from the signals that hold
// the latest capture (those not frozen, or the first signal when all are): each one's values
// go back to their field's place, and only the bits of those fields are known. A document
// whose first signal is the whole word (as a new one's is) gives the capture as it came.
// User-interface thread (or whichever thread owns the document).

#include "decode/DecodeRequest.h"

class CKorvaneDoc;

// The bits of the word the document's words hold.
uint32_t DocumentBits(const CKorvaneDoc& doc);

// A copy of the words, which a decode may read on another thread while the document takes
// its next capture. A document without values gives no words.
CaptureWords DocumentWords(const CKorvaneDoc& doc);
