// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures of a document's waveforms, as PNG or SVG, drawn by the screen's own paint: the view
// as shown, the span between its markers, or a span of samples, at the window's width or
// another, in the screen's colours or the print theme's black on white. A picture holds the
// header and every row, from the first. The SVG keeps text as text; rasterised at its size it
// gives the PNG's pixels. User-interface thread only (it makes a hidden view of the document).

#include "model/PictureWidth.h"
#include "view/DC.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

class CKorvaneDoc;
class CKorvaneView;
class QPainter;

enum class PictureFormat { Png, Svg };

// Where a picture stands: the zoom and first sample of a view, a width in pixels, the markers
// drawn (-1: none) and the colours.
struct PicturePlace {
    int32_t width = 0;
    double zoom = 0.0;
    int32_t firstSample = 0;
    int32_t marker1 = -1;
    int32_t marker2 = -1;
    bool printTheme = false;
};

// Rows below this height are left out of a picture.
inline constexpr int32_t kMaxPictureHeight = 16384;

// What the dialog asks for of the view shown.
struct PictureRequest {
    bool betweenMarkers = false; // else the view as shown
    int32_t width = 0;           // 0: the view's own
    bool printTheme = false;
};

// The place of request over view: as shown, the same samples across another width; between
// the markers, the span between them fitted to the width. False with a message when a width
// is out of bounds or a marker is missing.
bool PlaceOfView(const CKorvaneView& view, const PictureRequest& request, PicturePlace& place,
                 std::string& error);
// The whole capture fitted to width, or samples first..last when first >= 0.
PicturePlace FittedPlace(const std::shared_ptr<CKorvaneDoc>& doc, int32_t width, int64_t first = -1,
                         int64_t last = -1);

// The print theme's colour of a screen colour: the traces in their themes' print colours, every
// other colour with its lightness turned over (black to white, white text to black).
QRgb PrintThemeColor(QRgb color);

// The picture's size: its width, and the header with every row below it.
QSize PictureSize(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place);
QImage PictureImage(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place);
// The SVG's bytes.
std::string PictureSvg(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place);
// Writes the picture; false with a message naming the file when it cannot be written.
bool WritePicture(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place,
                  PictureFormat format, const std::string& path, std::string& error);
// The format a file name asks for: .svg (any case) is SVG, anything else PNG.
PictureFormat PictureFormatOf(const std::string& path);
