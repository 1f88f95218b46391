/*
 * Passes the document's signals to the testbench or text writer and returns its result, with error
 * handed through for the reason.
 */
#include "app/DocumentExports.h"

#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"
#include "model/TextWriter.h"

bool ExportTestbench(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    return CTestbenchWriter::Write(doc.m_signals, path, error);
}

bool ExportText(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    return CTextWriter::Write(doc.m_signals, path, error);
}
