// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/AnnotationExport.h"

#include "platform/OutStream.h"

#include <cstdio>

// Writes annotations as text, one record at a time, into a stream or a file. WriteAnnotations
// wraps StreamAnnotations, which picks the annotations and their order and has StreamOne build
// each record in a line buffer reused for the whole run. Fields are quoted only on need: say "hi"
// becomes "say ""hi""".
void AppendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

namespace {

std::string Seconds(double s) {
    // Twelve significant digits at most: 1234567.891234 is written as 1234567.89123.
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", s);
    return text;
}

void StreamOne(const CAnnotationList& list, AnnotationRef r, AnnotationForm form,
               std::optional<double> period, std::string& line) {
    const CAnnotationRow& row = *list.Rows()[r.row];
    const TrackAnnotation& a = row.At(r.index);
    const auto texts = row.Texts(a);
    // Only the first of an annotation's texts is exported; one without texts gets an empty field.
    const std::string_view text = texts.empty() ? std::string_view() : texts.front();
    const std::string& classId = row.ClassId(a.annClass);
    line.clear();
    if (form == AnnotationForm::Lines) {
        // This form ignores the period and writes the text as it is, unquoted.
        line += std::to_string(a.start) + "-" + std::to_string(a.end) + " " + row.Decoder() + ": " +
                classId + ": ";
        line.append(text);
        line.push_back('\n');
        return;
    }
    line += std::to_string(a.start) + "," + std::to_string(a.end) + ",";
    if (period) {
        line += Seconds(double(a.start) * *period) + "," + Seconds(double(a.end) * *period) + ",";
    }
    AppendCsvField(line, row.Decoder());
    line.push_back(',');
    AppendCsvField(line, row.Label());
    line.push_back(',');
    AppendCsvField(line, classId);
    line.push_back(',');
    AppendCsvField(line, text);
    line += "\r\n";
}

} // namespace

void StreamAnnotations(const CAnnotationList& list, const std::vector<AnnotationRef>* shown,
                       AnnotationForm form, std::optional<double> period, COutStream& out) {
    if (form == AnnotationForm::Csv) {
        // The columns must stay in the order StreamOne appends them, the two in seconds present
        // only with a period.
        out.Put(period ? "start,end,start_s,end_s,decoder,row,class,text\r\n"
                       : "start,end,decoder,row,class,text\r\n");
    }
    std::string line;
    if (shown != nullptr) {
        for (size_t i = 0; i < shown->size() && !out.Failed(); ++i) {
            StreamOne(list, (*shown)[i], form, period, line);
            out.Put(line);
        }
        return;
    }
    // One cursor walks all rows in start order, sparing a search per annotation. Next does not
    // check for the end, so the loop must stop at Size().
    std::vector<uint32_t> cursor = list.CursorAt(0);
    for (uint64_t i = 0; i < list.Size() && !out.Failed(); ++i) {
        StreamOne(list, list.Next(cursor), form, period, line);
        out.Put(line);
    }
}

bool WriteAnnotations(const CAnnotationList& list, const std::vector<AnnotationRef>* shown,
                      AnnotationForm form, std::optional<double> period, const std::string& path,
                      std::string& error) {
    return StreamToFile(
        path, [&](COutStream& out) { StreamAnnotations(list, shown, form, period, out); }, error);
}
