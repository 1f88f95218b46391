// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the decoding tests share: the library started once per test program with the tests'
// own decoders, captures made from drawn lines, and stacks from their text. Test thread only.

#include "decode/DecodeRequest.h"
#include "tests/support/SerialLines.h"

#include <string>
#include <vector>

// The words drawn so far, as a decode reads them.
CaptureWords WordsOf(const CLineWriter& lines);
// The stack the text writes; fails the test when the text is not one.
DecoderStack StackOf(const std::string& spec);
// A request of one stack over lines, with a sample period (0 = none).
DecodeRequest RequestOf(const CLineWriter& lines, const std::string& spec, double period);
// The first text of each annotation of class classId, in order.
std::vector<std::string> TextsOf(const StackOutcome& outcome, const std::string& classId);
// The annotations of class classId.
std::vector<Annotation> OfClass(const StackOutcome& outcome, const std::string& classId);
