#include "model/TextWriter.h"

#include "platform/CodePage.h"
#include "platform/WholeFile.h"

void CTextWriter::Build(const SignalList& signals, std::string& text) {
    text.clear();
    if (signals.empty()) {
        return;
    }
    bool first = true;
    for (const CSignal* s : signals) {
        if (!first) {
            text += ',';
        }
        first = false;
        CodePage::AppendFromUtf16(text, s->m_name);
    }
    text += "\r\n";

    const int32_t rows = signals.back()->m_count > 0 ? signals.back()->m_count : 0;
    // A guess that saves most regrowth on large captures: "x00001234," per field.
    text.reserve(text.size() + static_cast<size_t>(rows) * (signals.size() * 10 + 2));
    std::u16string value;
    for (int32_t i = 0; i < rows; ++i) {
        first = true;
        for (const CSignal* s : signals) {
            if (!first) {
                text += ',';
            }
            first = false;
            // A signal with fewer values than the last one, or a radix FormatValue does not
            // know, gives an empty field rather than a stale or foreign one.
            if (i < s->m_count && s->m_values) {
                value.clear();
                s->FormatValue(value, s->m_values[static_cast<size_t>(i)]);
                CodePage::AppendFromUtf16(text, value);
            }
        }
        text += "\r\n";
    }
}

bool CTextWriter::Write(const SignalList& signals, const std::string& path, std::string& error) {
    std::string text;
    Build(signals, text);
    return WriteWholeFile(path, text, error);
}
