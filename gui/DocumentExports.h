// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The document's exports for the windowed layer. Kept apart from Qt's headers, whose
// keyword macros clash with the writers' parameter names. User-interface thread only.

#include <cstdint>
#include <string>

class CKorvaneDoc;

bool ExportTestbench(const CKorvaneDoc& doc, const std::string& path, std::string& error);
bool ExportText(const CKorvaneDoc& doc, const std::string& path, std::string& error);
// The document's sample period is the dump's; without one, a sample lasts 1 ns. With
// wirePerBit, every bit of a bus is its own one-bit wire.
bool ExportVcd(const CKorvaneDoc& doc, const std::string& path, std::string& error,
               bool wirePerBit = false);
// The 32-bit sample words as a sigrok session file, which sigrok-cli and PulseView open.
bool ExportSigrokSession(const CKorvaneDoc& doc, const std::string& path, std::string& error);
// A WaveDrom diagram of the samples between the two markers (a marker below 0 is not set),
// with the markers as its nodes; false with a message when a marker is missing or the span is
// longer than a diagram takes.
bool WaveDromBetweenMarkers(const CKorvaneDoc& doc, int32_t marker1, int32_t marker2,
                            std::string& json, std::string& error);
bool ExportWaveDrom(const CKorvaneDoc& doc, int32_t marker1, int32_t marker2,
                    const std::string& path, std::string& error);
