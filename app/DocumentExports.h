#pragma once
// The document's exports for the windowed layer. Kept apart from Qt's headers, whose
// keyword macros clash with the writers' parameter names. User-interface thread only.

#include <string>

class CKorvaneDoc;

bool ExportTestbench(const CKorvaneDoc& doc, const std::string& path, std::string& error);
bool ExportText(const CKorvaneDoc& doc, const std::string& path, std::string& error);
// One timestamp per sample at the default sample period.
bool ExportVcd(const CKorvaneDoc& doc, const std::string& path, std::string& error);
