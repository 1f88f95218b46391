// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TextWriter.h"

#include "platform/CodePage.h"
#include "platform/OutStream.h"

namespace {

// One value's field. A binary field wider than the word would be as long as its width, so its
// positions above the word (always 0) are streamed instead of formatted.
void PutValue(COutStream& out, const CSignal& s, uint32_t value, std::u16string& text,
              std::string& narrow) {
    if (s.m_radix == RadixBinary && s.NumBits() > 32) {
        out.PutRepeated('0', static_cast<uint64_t>(s.NumBits()) - 32);
        for (int i = 31; i >= 0; --i) {
            out.Put(((value >> i) & 1) != 0 ? '1' : '0');
        }
        return;
    }
    // FormatValue leaves the text alone for a radix it does not know: the field stays empty.
    text.clear();
    s.FormatValue(text, value);
    narrow.clear();
    CodePage::AppendFromUtf16(narrow, text);
    out.Put(narrow);
}

} // namespace

void CTextWriter::Stream(const SignalList& signals, COutStream& out) {
    if (signals.empty()) {
        return;
    }
    std::string narrow;
    bool first = true;
    for (const auto& s : signals) {
        if (!first) {
            out.Put(',');
        }
        first = false;
        narrow.clear();
        CodePage::AppendFromUtf16(narrow, s->m_name);
        out.Put(narrow);
    }
    out.Put("\r\n");

    const int32_t rows = signals.back()->Count() > 0 ? signals.back()->Count() : 0;
    std::u16string text;
    for (int32_t i = 0; i < rows && !out.Failed(); ++i) {
        first = true;
        for (const auto& s : signals) {
            if (!first) {
                out.Put(',');
            }
            first = false;
            // A signal with fewer values than the last one has nothing for this row.
            if (i < s->Count()) {
                PutValue(out, *s, s->Value(i), text, narrow);
            }
        }
        out.Put("\r\n");
    }
}

void CTextWriter::Build(const SignalList& signals, std::string& text) {
    text.clear();
    COutStream out(text);
    Stream(signals, out);
}

bool CTextWriter::Write(const SignalList& signals, const std::string& path, std::string& error) {
    return StreamToFile(
        path, [&](COutStream& out) { Stream(signals, out); }, error);
}
