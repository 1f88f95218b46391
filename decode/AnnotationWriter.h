// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The annotations of a decode as text, one a line: "START-END DECODER: CLASS: TEXT" (sample
// numbers, the decoder's id, the annotation class's id, the longest of its texts), each stack
// in the request's order and within one in the order its decoders gave them. It streams. Any
// thread that owns the result.

#include "decode/DecodeRequest.h"

#include <string>

class COutStream;

class CAnnotationWriter {
public:
    static void Stream(const DecodeResult& result, COutStream& out);
    // One annotation's line, with its newline.
    static void StreamOne(const StackOutcome& stack, const Annotation& a, COutStream& out);
    // Streams into path, replaced only when all of it was written; false with a message when
    // the file cannot be created or written.
    static bool Write(const DecodeResult& result, const std::string& path, std::string& error);
};
