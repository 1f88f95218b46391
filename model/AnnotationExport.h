// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The annotations a table shows, written out: comma-separated values (RFC 4180: a field with a
// comma, a quote or a line break in quotes, its quotes doubled, lines ended by CR LF) with a
// header, or one a line as the console's --export-annotations writes them
// ("START-END DECODER: CLASS: TEXT"). It streams. Any thread that owns the list.

#include "model/AnnotationSearch.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class COutStream;

// field, quoted where RFC 4180 needs it, appended to out.
void AppendCsvField(std::string& out, std::string_view field);

enum class AnnotationForm { Csv, Lines };

// Streams the annotations shown (every one of list when shown is null) in form. With a
// period the comma-separated form has the start and end in seconds too.
void StreamAnnotations(const CAnnotationList& list, const std::vector<AnnotationRef>* shown,
                       AnnotationForm form, std::optional<double> period, COutStream& out);
// Streams into path, replaced only when all of it was written; false with a message.
bool WriteAnnotations(const CAnnotationList& list, const std::vector<AnnotationRef>* shown,
                      AnnotationForm form, std::optional<double> period, const std::string& path,
                      std::string& error);
