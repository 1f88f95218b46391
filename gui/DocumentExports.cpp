// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DocumentExports.h"

#include "exchange/SrSession.h"
#include "model/KorvaneDoc.h"
#include "model/TestbenchWriter.h"
#include "model/TextWriter.h"
#include "model/VcdWriter.h"

bool ExportTestbench(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    return CTestbenchWriter::Write(doc.Signals(), path, error);
}

bool ExportText(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    return CTextWriter::Write(doc.Signals(), path, error);
}

bool ExportVcd(const CKorvaneDoc& doc, const std::string& path, std::string& error,
               bool wirePerBit) {
    return CVcdWriter::Write(doc.Signals(), path, error,
                             SamplePeriodFromSeconds(doc.SamplePeriod().value_or(0)),
                             wirePerBit ? VcdWires::OnePerBit : VcdWires::PerSignal);
}

bool ExportSigrokSession(const CKorvaneDoc& doc, const std::string& path, std::string& error) {
    return WriteSrSession(doc, path, error);
}
