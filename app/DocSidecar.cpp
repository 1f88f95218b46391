// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DocSidecar.h"

#include "model/SampleTime.h"
#include "platform/WholeFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

// Carries a DocSidecar to and from the JSON file beside a document. Reading goes through
// LoadObject and the version check, then ReadKnownKeys and ReadDecoders, which each hand over
// values only once everything they check has passed. Writing looks at the file already in place,
// then lays the known keys over the object text kept from the last read, so unknown keys pass
// through. Failures end in a return value and a message that names the file without its folder.
// The functions share only the constant key names.
const QString kVersionKey = QStringLiteral("version");
const QString kPeriodKey = QStringLiteral("samplePeriodSeconds");
const QString kMarker1Key = QStringLiteral("marker1");
const QString kMarker2Key = QStringLiteral("marker2");
const QString kFirstSampleKey = QStringLiteral("firstSample");
const QString kZoomKey = QStringLiteral("zoom");
const QString kDecodersKey = QStringLiteral("decoders");
const QString kStackKey = QStringLiteral("stack");

// A sidecar is a few hundred bytes; anything this large is not one.
constexpr off_t kLargestSidecar = off_t{1} << 24;

// A path without a slash is returned whole; "/tmp/a.KRVN.korvane" gives "a.KRVN.korvane".
QString FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// A whole number from lowest to the largest sample number.
bool WholeNumber(const QJsonValue& v, double lowest, int32_t& out) {
    // Only a JSON number counts; the text "3" is refused, and out stays untouched on every
    // refusal.
    if (!v.isDouble()) {
        return false;
    }
    const double x = v.toDouble();
    // The range is tested before the cast because converting a double outside int32_t is
    // undefined, and the negated form refuses NaN as well. 7.0 passes; 7.5 fails because trunc
    // gives 7.
    if (!(x >= lowest && x <= std::numeric_limits<int32_t>::max()) || std::trunc(x) != x) {
        return false;
    }
    out = static_cast<int32_t>(x);
    return true;
}

enum class Found { None, Object, Unusable };

// The object in the file at path: None when there is no file, Unusable with why.
Found LoadObject(const std::string& path, QJsonObject& object, QString& why) {
    struct stat st {};
    // Only ENOENT means there is no file. After another stat failure st is still zeroed, so the
    // size test below does not apply and ReadWholeFile is the one to report a reason.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return Found::None;
    }
    // The size is tested before reading, so an oversized file is not loaded into memory. The limit
    // is 1 << 24 bytes, which the shift by 20 turns into the 16 of the message.
    if (S_ISREG(st.st_mode) && st.st_size > kLargestSidecar) {
        why = QStringLiteral("it is larger than %1 MiB").arg(kLargestSidecar >> 20);
        return Found::Unusable;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        why = QString::fromStdString(error);
        return Found::Unusable;
    }
    QJsonParseError parse{};
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<qsizetype>(bytes.size())),
                                &parse);
    if (parse.error != QJsonParseError::NoError) {
        why = QStringLiteral("it is not JSON (%1 at byte %2)")
                  .arg(parse.errorString())
                  .arg(parse.offset);
        return Found::Unusable;
    }
    // Valid JSON can still be an array, which has no keys to read.
    if (!json.isObject()) {
        why = QStringLiteral("it is not a JSON object");
        return Found::Unusable;
    }
    object = json.object();
    return Found::Object;
}

// The version an object states; 0 when it states none that could be one.
int VersionOf(const QJsonObject& object) {
    // 2 and 2.0 both give 2, while a missing key, 0, 1.5 or the text "1" gives 0. Callers rely on
    // 0 being no real version.
    int32_t version = 0;
    return WholeNumber(object.value(kVersionKey), 1, version) ? version : 0;
}

// The known keys of an object of this version; false with why at the first that is wrong.
bool ReadKnownKeys(const QJsonObject& o, DocSidecar& out, QString& why) {
    // Everything is gathered in locals and copied to out at the end, so a bad key leaves out
    // without half of the values.
    std::optional<double> period;
    const QJsonValue p = o.value(kPeriodKey);
    // A null period counts as no period. The other known keys accept only absence, so a null there
    // makes the object unusable.
    if (!p.isUndefined() && !p.isNull()) {
        const double seconds = p.toDouble(-1);
        if (!p.isDouble() ||
            !(seconds >= kMinSamplePeriodSeconds && seconds <= kMaxSamplePeriodSeconds)) {
            why = QStringLiteral("%1 is not a sample period from 1 fs to 1 hour").arg(kPeriodKey);
            return false;
        }
        period = seconds;
    }
    DocPlace place;
    // Each row refers to a field of place, so WholeNumber stores straight into it. A missing key
    // leaves the field's default, and the lowest value of -1 lets a marker be read back as unset.
    const struct {
        const QString& key;
        int32_t& value;
        double lowest;
    } numbers[] = {{kMarker1Key, place.marker1, -1},
                   {kMarker2Key, place.marker2, -1},
                   {kFirstSampleKey, place.firstSample, 0}};
    for (const auto& n : numbers) {
        const QJsonValue v = o.value(n.key);
        if (!v.isUndefined() && !WholeNumber(v, n.lowest, n.value)) {
            why = QStringLiteral("%1 is not a sample number").arg(n.key);
            return false;
        }
    }
    const QJsonValue z = o.value(kZoomKey);
    if (!z.isUndefined()) {
        place.zoom = z.toDouble(-1);
        // The negated comparison refuses NaN along with 0 and negative zooms; the last test
        // refuses infinity.
        if (!z.isDouble() || !(place.zoom > 0) || !std::isfinite(place.zoom)) {
            why = QStringLiteral("%1 is not a zoom above 0").arg(kZoomKey);
            return false;
        }
    }
    out.samplePeriodSeconds = period;
    // The place is set even when the object had none of its keys, and then holds the defaults of
    // DocPlace.
    out.place = place;
    return true;
}

// The decoder stacks of an object; false with why when the value is there but not a list of
// objects that each hold a stack's text.
bool ReadDecoders(const QJsonObject& o, DocSidecar& out, QString& why) {
    const QJsonValue v = o.value(kDecodersKey);
    if (v.isUndefined()) {
        return true;
    }
    std::vector<std::string> stacks;
    // toArray gives an empty array for a value of another type, so the loop does not run and good
    // stays false. An empty list in the file is good and gives a list without stacks, which
    // differs from no list.
    bool good = v.isArray();
    for (const QJsonValue entry : v.toArray()) {
        const QJsonValue stack = entry.toObject().value(kStackKey);
        if (!entry.isObject() || !stack.isString() || stack.toString().trimmed().isEmpty()) {
            good = false;
            break;
        }
        // Trimming serves only the test for blank text; the stack is kept with its spaces.
        stacks.push_back(stack.toString().toStdString());
    }
    if (!good) {
        why = QStringLiteral("%1 is not a list of {\"%2\": text}").arg(kDecodersKey, kStackKey);
        return false;
    }
    out.decoders = std::move(stacks);
    return true;
}

// The object is kept as text so that DocSidecar needs no Qt type in its header.
std::string Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

std::string SidecarPath(const std::string& documentPath) {
    return documentPath + ".korvane";
}

bool ReadSidecar(const std::string& documentPath, DocSidecar& sidecar, std::string& message) {
    const std::string path = SidecarPath(documentPath);
    QJsonObject object;
    QString why;
    const Found found = LoadObject(path, object, why);
    if (found == Found::None) {
        return false;
    }
    if (found == Found::Object) {
        const int version = VersionOf(object);
        if (version == 0) {
            why = QStringLiteral("it has no version that Korvane writes");
        } else if (version > DocSidecar::kVersion) {
            why = QStringLiteral("it was written by a newer Korvane (version %1)").arg(version);
        } else {
            // A fresh DocSidecar replaces the caller's as a whole, so no field of an earlier read
            // lingers.
            DocSidecar read;
            read.object = Compact(object);
            if (ReadKnownKeys(object, read, why)) {
                // Bad decoders do not undo the keys already read. The decoders stay unset, and the
                // object text still holds the value as it was found.
                if (!ReadDecoders(object, read, why)) {
                    message = QStringLiteral("Ignored the decoders in %1: %2")
                                  .arg(FileName(path), why)
                                  .toStdString();
                }
                sidecar = read;
                return true;
            }
            // What else it holds is still this version's to keep.
            sidecar.object = Compact(object);
        }
    }
    message = QStringLiteral("Ignored %1: %2").arg(FileName(path), why).toStdString();
    return false;
}

SidecarWrite WriteSidecar(const std::string& documentPath, const DocSidecar& sidecar,
                          std::string& message) {
    const std::string path = SidecarPath(documentPath);
    QJsonObject there;
    QString why;
    // The file is looked at again now, because the path may be another one than was read, or the
    // file may have changed since. Version 2 stops the write; a missing or unusable file, or one
    // with no version, does not.
    if (LoadObject(path, there, why) == Found::Object && VersionOf(there) > DocSidecar::kVersion) {
        message = QStringLiteral("Left %1 as it is: it was written by a newer Korvane (version %2)")
                      .arg(FileName(path))
                      .arg(VersionOf(there))
                      .toStdString();
        return SidecarWrite::LeftNewer;
    }
    // Text that does not parse gives an empty object, so the file then holds only the known keys.
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(sidecar.object)).object();
    o.insert(kVersionKey, DocSidecar::kVersion);
    // Without a period the key has to be removed, since the kept object may still carry an old
    // one.
    if (sidecar.samplePeriodSeconds) {
        o.insert(kPeriodKey, *sidecar.samplePeriodSeconds);
    } else {
        o.remove(kPeriodKey);
    }
    const DocPlace place = sidecar.place.value_or(DocPlace{});
    o.insert(kMarker1Key, place.marker1);
    o.insert(kMarker2Key, place.marker2);
    o.insert(kFirstSampleKey, place.firstSample);
    o.insert(kZoomKey, place.zoom);
    if (sidecar.decoders && sidecar.decoders->empty()) {
        o.remove(kDecodersKey);
    } else if (sidecar.decoders) {
        QJsonArray stacks;
        for (const std::string& stack : *sidecar.decoders) {
            stacks.append(QJsonObject{{kStackKey, QString::fromStdString(stack)}});
        }
        o.insert(kDecodersKey, stacks);
    }
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::string error;
    if (!ReplaceWholeFile(path, std::string_view(bytes.constData(), size_t(bytes.size())), error)) {
        message = QStringLiteral("Could not write %1: %2")
                      .arg(FileName(path), QString::fromStdString(error))
                      .toStdString();
        return SidecarWrite::Failed;
    }
    return SidecarWrite::Written;
}
