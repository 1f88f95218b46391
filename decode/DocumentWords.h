// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sample words a document holds, for its decoders. A document that shows a shared capture
// of 32-bit words gives that capture's words, shared, as the analyzer sent them. One opened
// from a file keeps no raw capture, only each signal's field of it, so its words are put back
// together from the signals that hold the latest capture (those not frozen, or the first
// signal when all are): each one's values go back to their field's place, and only the bits of
// those fields are known.
// User-interface thread (or whichever thread owns the document).

#include "decode/DecodeRequest.h"

class CKorvaneDoc;

// The bits of the word the document's words hold.
uint32_t DocumentBits(const CKorvaneDoc& doc);

// Words that a decode may read on another thread while the document takes its next capture:
// the shared capture's own, or a copy put together from the signals. A document without
// values gives no words, and so does one whose copy cannot be had for memory (outOfMemory).
CaptureWords DocumentWords(const CKorvaneDoc& doc);
