// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ViewPicture.h"

#include "model/KorvaneDoc.h"
#include "model/ThemeTable.h"
#include "platform/WholeFile.h"
#include "view/KorvaneView.h"
#include "view/Navigation.h"
#include "view/TraceDraw.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

namespace {

// Where the screen's traces start, right of the name column.
const int32_t kTraceLeft = TraceLeft(TraceMedium::Screen);

std::string WidthError(int64_t width) {
    return "A picture is " + std::to_string(kMinPictureWidth) + " to " +
           std::to_string(kMaxPictureWidth) + " pixels wide, not " + std::to_string(width) + ".";
}

// The SVG names the faces the drawing asked for ("Verdana"); a reader without them (a browser
// on Linux) would take its own default, often a serif. Each is followed by the face the picture
// was drawn in and the generic sans.
std::string WithDrawnFaces(const QByteArray& svg) {
    static const QByteArray kKey("font-family=\"");
    QByteArray out;
    // Replacements go to a separate buffer, and svg itself is only scanned, so an inserted list is
    // never matched again.
    out.reserve(svg.size() + svg.size() / 8);
    // Each name asked for is looked up once. An empty entry means not yet resolved, and a resolved
    // one never is, since the generic face is always appended.
    std::map<QByteArray, QByteArray> faces;
    qsizetype at = 0;
    for (qsizetype key = svg.indexOf(kKey); key >= 0; key = svg.indexOf(kKey, at)) {
        const qsizetype start = key + kKey.size();
        const qsizetype end = svg.indexOf('"', start);
        // With no closing quote the loop stops, and the text from at onwards is copied unchanged
        // after it.
        if (end < 0) {
            break;
        }
        const QByteArray asked = svg.mid(start, end - start);
        QByteArray& listed = faces[asked];
        if (listed.isEmpty()) {
            const QString drawn = QFontInfo(QFont(QString::fromUtf8(asked))).family();
            listed = asked;
            // Asked for Verdana and drawn in DejaVu Sans, the list becomes "Verdana, DejaVu Sans,
            // sans-serif"; when both names agree, the face is listed once.
            if (drawn.toUtf8() != asked) {
                listed += ", " + drawn.toUtf8();
            }
            listed += ", sans-serif";
        }
        // The copied piece runs through the opening quote. The closing one stays at end, where the
        // next piece begins.
        out += svg.mid(at, start - at);
        out += listed;
        at = end;
    }
    out += svg.mid(at);
    return out.toStdString();
}

// The generator opens a group at every change of the painter's state, and a text's own state
// comes and goes around it: the groups left with nothing in them are dropped.
QByteArray WithoutEmptyGroups(const QByteArray& svg) {
    static const QByteArray kOpen("<g ");
    static const QByteArray kClose("</g>");
    QByteArray out;
    out.reserve(svg.size());
    qsizetype at = 0;
    for (qsizetype open = svg.indexOf(kOpen); open >= 0; open = svg.indexOf(kOpen, at)) {
        const qsizetype head = svg.indexOf('>', open);
        if (head < 0) {
            break;
        }
        // Newlines and spaces after the opening tag don't count as content, but they are kept if
        // the group turns out to hold something.
        qsizetype next = head + 1;
        while (next < svg.size() && (svg[next] == '\n' || svg[next] == ' ')) {
            ++next;
        }
        out += svg.mid(at, open - at);
        // The closing tag found here directly follows the opening one, so the two belong together
        // and dropping both keeps the nesting balanced. This is a single pass: a group holding
        // only an empty group loses the inner one and stays itself.
        if (svg.mid(next, kClose.size()) == kClose) {
            at = next + kClose.size();
            while (at < svg.size() && svg[at] == '\n') {
                ++at;
            }
        } else {
            out += svg.mid(open, head + 1 - open);
            // Resuming just past the opening tag, not past the whole group, lets groups nested
            // inside be examined too.
            at = head + 1;
        }
    }
    out += svg.mid(at);
    return out;
}

// Negative values become 0 and values beyond the 32-bit range become its maximum, so 64-bit sample
// arithmetic narrows without wrapping.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

// A view of the document that nobody sees, standing where the picture does.
class CPictureView {
public:
    CPictureView(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place)
        : m_view(doc, nullptr) {
        // This height is provisional: it gives the view its width, and the real height follows
        // once the rows have been measured.
        m_view.resize(place.width, m_view.HeaderHeight() + 1);
        // SetZoom ignores a zoom that is not above zero, so such a place is drawn at a new view's
        // zoom, and it caps a zoom that is too large.
        m_view.SetZoom(place.zoom);
        m_view.ScrollToSample(place.firstSample);
        m_view.SetMarkers(place.marker1, place.marker2);
        // Summed in 64 bits, then clamped: at least one pixel below the header, and at most
        // kMaxPictureHeight, where further rows are cut off.
        const int64_t rows = int64_t{m_view.HeaderHeight()} + m_view.RowsHeight();
        m_view.resize(place.width, static_cast<int32_t>(std::clamp<int64_t>(
                                       rows, m_view.HeaderHeight() + 1, kMaxPictureHeight)));
        m_map = place.printTheme ? &PrintThemeColor : nullptr;
    }
    QSize Size() const { return m_view.size(); }
    void Paint(QPainter& painter) { m_view.PaintPicture(painter, m_map); }

private:
    CKorvaneView m_view;
    ColorMap m_map = nullptr;
};

} // namespace

// A refused width leaves place untouched, but a missing marker is found only after place has been
// filled in, so callers must go by the result. Scaling to another width counts only the pixels
// right of the name column: if that column took 100, going from 1100 to 2100 pixels would double
// the zoom.
bool PlaceOfView(const CKorvaneView& view, const PictureRequest& request, PicturePlace& place,
                 std::string& error) {
    const int32_t shownWidth = view.width();
    const int32_t width = request.width > 0 ? request.width : shownWidth;
    // The view's own width is checked as well, so a very narrow or wide window is refused even
    // when no width was requested.
    if (width < kMinPictureWidth || width > kMaxPictureWidth) {
        error = WidthError(width);
        return false;
    }
    place = PicturePlace{width,          view.Zoom(),    view.FirstSample(),
                         view.Marker1(), view.Marker2(), request.printTheme};
    if (request.betweenMarkers) {
        if (view.Marker1() < 0 || view.Marker2() < 0) {
            error = "Set both markers first: the picture shows the samples between them.";
            return false;
        }
        // The markers may stand in either order. Both end samples are included: markers at 19 and
        // 10 give a span of 10 samples starting at 10.
        const int32_t first = std::min(view.Marker1(), view.Marker2());
        const int32_t last = std::max(view.Marker1(), view.Marker2());
        place.firstSample = first;
        place.zoom = FitZoom(Clamp32(int64_t{last} - first + 1), kTraceLeft, width);
    } else if (width != shownWidth && shownWidth > kTraceLeft) {
        // The samples shown, spread across the other width.
        place.zoom = view.Zoom() * (width - kTraceLeft) / (shownWidth - kTraceLeft);
    }
    // Written as a negation so that NaN is caught along with zero and negative zooms.
    if (!(place.zoom > 0.0)) {
        place.zoom = view.Zoom();
    }
    return true;
}

PicturePlace FittedPlace(const std::shared_ptr<CKorvaneDoc>& doc, int32_t width, int64_t first,
                         int64_t last) {
    PicturePlace place;
    place.width = width;
    // A negative first or a reversed span falls through to fitting the whole capture, with
    // firstSample left at 0.
    if (first >= 0 && last >= first) {
        place.firstSample = Clamp32(first);
        place.zoom = FitZoom(Clamp32(last - first + 1), kTraceLeft, width);
    } else {
        // As Zoom to Fit puts a view of that width.
        CKorvaneView view(doc, nullptr);
        // The width has to be set before ZoomToFit, which fits the samples to the view's current
        // width.
        view.resize(width, view.HeaderHeight() + 1);
        view.ZoomToFit();
        place.zoom = view.Zoom();
    }
    if (!(place.zoom > 0.0)) {
        place.zoom = CKorvaneView(doc, nullptr).Zoom(); // nothing to fit: a new view's
    }
    return place;
}

QRgb PrintThemeColor(QRgb color) {
    // Alpha is left out of the comparison with the theme colours and put back into whichever
    // colour is returned.
    const uint32_t rgb = color & 0xFFFFFFu;
    for (const ThemeColorSet& t : kThemes) {
        if (rgb == t.fillSelected || rgb == t.fillUnselected) {
            return qRgba(qRed(t.fillPrint), qGreen(t.fillPrint), qBlue(t.fillPrint), qAlpha(color));
        }
        if (rgb == t.lineSelected || rgb == t.lineUnselected) {
            return qRgba(qRed(t.linePrint), qGreen(t.linePrint), qBlue(t.linePrint), qAlpha(color));
        }
    }
    // Hue and saturation are kept and only lightness is mirrored: a grey of 96 becomes 159.
    const QColor hsl = QColor::fromRgb(color).toHsl();
    const QColor turned = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), 255 - hsl.lightness());
    return qRgba(turned.red(), turned.green(), turned.blue(), qAlpha(color));
}

QSize PictureSize(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place) {
    return CPictureView(doc, place).Size();
}

QImage PictureImage(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place) {
    CPictureView view(doc, place);
    // A new QImage has undefined pixels, so the view's paint has to cover the whole area.
    QImage image(view.Size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view.Paint(painter);
    painter.end();
    return image;
}

std::string PictureSvg(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place) {
    CPictureView view(doc, place);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // Size and view box match, so one drawing unit is one picture pixel. The generator takes these
    // settings only before painting begins.
    svg.setSize(view.Size());
    svg.setViewBox(QRect(QPoint(0, 0), view.Size()));
    // The screen's logical resolution, which the view's fonts are sized for.
    svg.setResolution(96);
    svg.setTitle(QStringLiteral("Korvane waveforms"));
    QPainter painter(&svg);
    view.Paint(painter);
    // Ending the painter makes the generator finish the document, so bytes must not be read
    // earlier.
    painter.end();
    return WithDrawnFaces(WithoutEmptyGroups(bytes));
}

bool WritePicture(const std::shared_ptr<CKorvaneDoc>& doc, const PicturePlace& place,
                  PictureFormat format, const std::string& path, std::string& error) {
    // The width is checked here, before any view is built; PictureSize, PictureImage and
    // PictureSvg take the place as given.
    if (place.width < kMinPictureWidth || place.width > kMaxPictureWidth) {
        error = WidthError(place.width);
        return false;
    }
    if (format == PictureFormat::Svg) {
        return WriteWholeFile(path, PictureSvg(doc, place), error);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PictureImage(doc, place).save(&buffer, "PNG");
    // The string_view only refers to bytes, which stays alive until the write returns.
    return WriteWholeFile(path, std::string_view(bytes.constData(), bytes.size()), error);
}

PictureFormat PictureFormatOf(const std::string& path) {
    // A path under four characters gives an empty tail and so PNG; the length test also keeps the
    // subtraction from wrapping. "a.SVG" matches after lowering, while "a.svgz" has the tail
    // "svgz" and gives PNG.
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".svg" ? PictureFormat::Svg : PictureFormat::Png;
}
