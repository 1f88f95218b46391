// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/AnnotationWriter.h"

#include "platform/OutStream.h"

#include <charconv>

namespace {

// The largest 64-bit value has 20 digits, so the buffer always suffices. to_chars writes no
// terminator, hence the explicit length.
void PutNumber(COutStream& out, uint64_t n) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    out.Put(std::string_view(text, size_t(end - text)));
}

} // namespace

void CAnnotationWriter::Stream(const DecodeResult& result, COutStream& out) {
    for (const StackOutcome& stack : result.stacks) {
        for (const Annotation& a : stack.annotations) {
            // Stops at the first failed write instead of formatting the rest of a long result.
            if (out.Failed())
                return;
            StreamOne(stack, a, out);
        }
    }
}

// The annotation's step and class index the stack's decoders unchecked, so a must come from this
// same stack.
void CAnnotationWriter::StreamOne(const StackOutcome& stack, const Annotation& a, COutStream& out) {
    PutNumber(out, a.start);
    out.Put('-');
    PutNumber(out, a.end);
    out.Put(' ');
    out.Put(stack.DecoderId(a));
    out.Put(": ");
    out.Put(stack.ClassId(a));
    out.Put(": ");
    // Without texts the line still ends in ": ", keeping one line per annotation.
    if (!a.texts.empty())
        out.Put(a.texts.front());
    out.Put('\n');
}

bool CAnnotationWriter::Write(const DecodeResult& result, const std::string& path,
                              std::string& error) {
    return StreamToFile(
        path, [&result](COutStream& out) { Stream(result, out); }, error);
}
