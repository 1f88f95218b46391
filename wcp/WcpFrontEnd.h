// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a control connection asks of the program it drives: the document it works on, the view's
// markers and place, opening, saving and ending, and the analyzer's Run and Trig Now. The window
// and the console front end each give their own. User-interface thread only.

#include <cstdint>
#include <string>

class CKorvaneDoc;
class CSignal;

class IWcpFrontEnd {
public:
    virtual ~IWcpFrontEnd() = default;

    // The document commands act on (the active one in a window); null when none is open.
    virtual CKorvaneDoc* Document() = 0;
    // A command changed what the document stores: it is marked modified and its views repaint.
    virtual void DocumentChanged(CKorvaneDoc& doc) = 0;

    // Marker 1 or 2 (which), -1 when unset; setting -1 clears it.
    virtual int32_t Marker(int which) const = 0;
    virtual void SetMarker(int which, int32_t sample) = 0;
    // Brings sample to the middle of the view; shows first to last as large as the view holds.
    virtual void CentreSample(int32_t sample) = 0;
    virtual void ShowRange(int32_t first, int32_t last) = 0;
    virtual void ZoomToFit() = 0;
    // Selects the signal alone and scrolls it into view.
    virtual void FocusSignal(CSignal& signal) = 0;

    // Opens a document file as the one commands act on. False with a sentence when it cannot.
    virtual bool Load(const std::string& path, std::string& error) = 0;
    // Opens the active document's file again, keeping its view and decoders.
    virtual bool Reload(std::string& error) = 0;
    // Ends the program through its exit sequence; false with a sentence (nothing ends) while a
    // document has unsaved changes.
    virtual bool Shutdown(std::string& error) = 0;
    // Saves the document under path. False with a sentence when it cannot, or when path is a
    // document open with unsaved changes in another window.
    virtual bool Save(CKorvaneDoc& doc, const std::string& path, std::string& error) = 0;

    virtual void SetRun(bool on) = 0;
    virtual void TrigNow() = 0;
    // The engine's number for the capture the document shows (rises with every capture, never
    // reused), 0 before any.
    virtual uint64_t CaptureSerial(const CKorvaneDoc& doc) const = 0;
};
