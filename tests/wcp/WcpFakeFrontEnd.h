// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A front end for the control protocol's tests: one document, markers and place kept as plain
// numbers, and a count of what was asked.

#include "model/KorvaneDoc.h"
#include "wcp/WcpFrontEnd.h"

#include <memory>
#include <string>
#include <vector>

// Stands in for the application behind IWcpFrontEnd, so the protocol can be tested without a
// window. What a session or server asks for lands in public fields, which a test reads back
// afterwards, and a few fields are preset to steer the answers. The document is a real
// CKorvaneDoc, so changes to signals are checked on it and not on a record.
class FakeFrontEnd : public IWcpFrontEnd {
public:
    FakeFrontEnd() { doc->OnNewDocument(); }

    CKorvaneDoc* Document() override { return doc.get(); }
    void DocumentChanged(CKorvaneDoc&) override { ++changes; }
    int32_t Marker(int which) const override { return which == 1 ? marker1 : marker2; }
    // A number other than 1 means the second marker. The sample is stored unchecked, and -1 is the
    // unset state both start in.
    void SetMarker(int which, int32_t sample) override {
        (which == 1 ? marker1 : marker2) = sample;
    }
    void CentreSample(int32_t sample) override { centred = sample; }
    void ShowRange(int32_t first, int32_t last) override { range = {first, last}; }
    void ZoomToFit() override { ++fits; }
    void FocusSignal(CSignal& signal) override { focused = &signal; }
    // The error text is filled in even when the load succeeds, so a caller must go by the return
    // value.
    bool Load(const std::string& path, std::string& error) override {
        loaded = path;
        error = "cannot open " + path;
        return loadSucceeds;
    }
    bool Reload(std::string& error) override {
        error = "the document has no file";
        return false;
    }
    bool Shutdown(std::string& error) override {
        error = "a document has unsaved changes";
        return !unsaved;
    }
    bool Save(CKorvaneDoc&, const std::string& path, std::string&) override {
        saved = path;
        return true;
    }
    void SetRun(bool on) override { run = on; }
    void TrigNow() override { ++trigs; }
    // The document is ignored: a test raises serial to play a new capture.
    uint64_t CaptureSerial(const CKorvaneDoc&) const override { return serial; }

    std::shared_ptr<CKorvaneDoc> doc = std::make_shared<CKorvaneDoc>();
    int changes = 0;
    int32_t marker1 = -1;
    int32_t marker2 = -1;
    int32_t centred = -1;
    std::pair<int32_t, int32_t> range{-1, -1};
    int fits = 0;
    CSignal* focused = nullptr;
    std::string loaded;
    bool loadSucceeds = true;
    bool unsaved = false;
    std::string saved;
    bool run = false;
    int trigs = 0;
    uint64_t serial = 0;
};
