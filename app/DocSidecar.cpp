// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DocSidecar.h"

#include "decode/DecodeRequest.h"
#include "model/SampleTime.h"
#include "platform/WholeFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kVersionKey = QStringLiteral("version");
const QString kPeriodKey = QStringLiteral("samplePeriodSeconds");
const QString kMarker1Key = QStringLiteral("marker1");
const QString kMarker2Key = QStringLiteral("marker2");
const QString kFirstSampleKey = QStringLiteral("firstSample");
const QString kZoomKey = QStringLiteral("zoom");
const QString kDecodersKey = QStringLiteral("decoders");
const QString kStackKey = QStringLiteral("stack");

// A sidecar is a few hundred bytes; anything this large is not one.
constexpr size_t kLargestSidecar = size_t{1} << 24;

// Messages name only the last path component: /tmp/a.KRVN.korvane gives a.KRVN.korvane, and a path
// without a slash is given whole.
QString FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// A whole number from lowest to the largest sample number.
bool WholeNumber(const QJsonValue& v, double lowest, int32_t& out) {
    if (!v.isDouble()) {
        return false;
    }
    const double x = v.toDouble();
    // The range is checked before the cast, which would be undefined for a value that int32_t
    // cannot hold. 3.0 passes, while 3.5 and 2147483648 fail and leave out untouched. The negated
    // form would refuse NaN too.
    if (!(x >= lowest && x <= std::numeric_limits<int32_t>::max()) || std::trunc(x) != x) {
        return false;
    }
    out = static_cast<int32_t>(x);
    return true;
}

// Shared by loading and parsing. From LoadBytes, Object means only that the bytes are in memory;
// whether they form a JSON object is for ParseObject to find out.
enum class Found { None, Object, Unusable };

// The object in bytes: Object, or Unusable with why.
Found ParseObject(const QByteArray& bytes, QJsonObject& object, QString& why) {
    QJsonParseError parse{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        why = QStringLiteral("it is not JSON (%1 at byte %2)")
                  .arg(parse.errorString())
                  .arg(parse.offset);
        return Found::Unusable;
    }
    if (!json.isObject()) {
        why = QStringLiteral("it is not a JSON object");
        return Found::Unusable;
    }
    object = json.object();
    return Found::Object;
}

// The file at path: None when nothing is there (not even a dangling link), else its bytes, or
// Unusable with why.
Found LoadBytes(const std::string& path, QByteArray& out, QString& why) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link counts as present and goes on to
    // ReadWholeFile. Errors other than ENOENT go there too, and the read supplies the reason.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return Found::None;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, kLargestSidecar, bytes, error)) {
        why = QString::fromStdString(error);
        return Found::Unusable;
    }
    out = QByteArray(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<qsizetype>(bytes.size()));
    return Found::Object;
}

// The version an object states; 0 when it states none that could be one.
int VersionOf(const QJsonObject& object) {
    // A missing key, a string, 1.5 and anything below 1 are all refused, so 0 cannot be mistaken
    // for a stated version.
    int32_t version = 0;
    return WholeNumber(object.value(kVersionKey), 1, version) ? version : 0;
}

// Creates the place on first use, so a reader can set one field while the others hold their
// defaults.
DocPlace& PlaceOf(DocSidecar& s) {
    if (!s.place) {
        s.place.emplace();
    }
    return *s.place;
}

// Chosen for a const sidecar: it returns a copy, made of defaults when no place is set, so testing
// a value does not create a place.
DocPlace PlaceOf(const DocSidecar& s) {
    return s.place.value_or(DocPlace{});
}

// A known key of this version: how it is read, whether the value given for it is still the
// one a failed read leaves, and how it is written.
struct KnownKey {
    const QString& key;
    // Reads v (never undefined) into out; false with why when it does not hold what it should.
    bool (*read)(const QJsonValue& v, DocSidecar& out, QString& why);
    // Consulted in WriteSidecar for keys listed in unreadKeys: true lets the file's own value
    // stay, false lets write replace it.
    bool (*asUnread)(const DocSidecar& s);
    void (*write)(const DocSidecar& s, QJsonObject& o);
};

bool ReadPeriod(const QJsonValue& v, DocSidecar& out, QString& why) {
    // An explicit null counts as no period rather than as an error, so the key is not listed as
    // unread and the next save without a period removes it.
    if (v.isNull()) {
        return true;
    }
    const double seconds = v.toDouble(-1);
    if (!v.isDouble() ||
        !(seconds >= kMinSamplePeriodSeconds && seconds <= kMaxSamplePeriodSeconds)) {
        why = QStringLiteral("%1 is not a sample period from 1 fs to 1 hour").arg(kPeriodKey);
        return false;
    }
    out.samplePeriodSeconds = seconds;
    return true;
}

// Field selects the DocPlace member and Lowest its smallest legal value: -1 for the markers, where
// it means not set, and 0 for the first sample.
template <int32_t DocPlace::*Field, int Lowest>
bool ReadSampleNumber(const QJsonValue& v, DocSidecar& out, QString& why, const QString& key) {
    if (!WholeNumber(v, Lowest, PlaceOf(out).*Field)) {
        // Puts the default back even if out came in with another value, because asUnread
        // recognises an untouched field by its default.
        PlaceOf(out).*Field = DocPlace{}.*Field;
        why = QStringLiteral("%1 is not a sample number").arg(key);
        return false;
    }
    return true;
}

bool ReadZoom(const QJsonValue& v, DocSidecar& out, QString& why) {
    const double zoom = v.toDouble(-1);
    // Refused before PlaceOf is called, so a bad zoom leaves the default of 20 that ReadObject set
    // up.
    if (!v.isDouble() || !(zoom > 0) || !std::isfinite(zoom)) {
        why = QStringLiteral("%1 is not a zoom above 0").arg(kZoomKey);
        return false;
    }
    PlaceOf(out).zoom = zoom;
    return true;
}

bool ReadDecoders(const QJsonValue& v, DocSidecar& out, QString& why) {
    // Stacks are gathered here and moved to out only at the end, so one bad entry refuses the
    // whole list and leaves out.decoders as it was.
    std::vector<std::string> stacks;
    bool good = v.isArray();
    const QJsonArray list = v.toArray();
    // A value that is not an array yields an empty list, passes by this test and the loop, and is
    // reported below as the wrong shape. Exactly kMaxDecoderStacks entries are still accepted.
    if (good && size_t(list.size()) > kMaxDecoderStacks) {
        why = QStringLiteral("%1 holds %2 stacks, more than the %3 a document decodes")
                  .arg(kDecodersKey)
                  .arg(list.size())
                  .arg(kMaxDecoderStacks);
        return false;
    }
    for (const QJsonValue entry : list) {
        const QJsonValue stack = entry.toObject().value(kStackKey);
        // Trimming serves only this test: text made of blanks is refused, but spaces around a real
        // stack are stored as they came.
        if (!entry.isObject() || !stack.isString() || stack.toString().trimmed().isEmpty()) {
            good = false;
            break;
        }
        stacks.push_back(stack.toString().toStdString());
    }
    if (!good) {
        why = QStringLiteral("%1 is not a list of {\"%2\": text}").arg(kDecodersKey, kStackKey);
        return false;
    }
    out.decoders = std::move(stacks);
    return true;
}

void WriteDecoders(const DocSidecar& s, QJsonObject& o) {
    // Three cases: an empty list removes the key, a filled one replaces it, and an unset one
    // leaves whatever o already holds.
    if (s.decoders && s.decoders->empty()) {
        o.remove(kDecodersKey);
    } else if (s.decoders) {
        QJsonArray stacks;
        for (const std::string& stack : *s.decoders) {
            stacks.append(QJsonObject{{kStackKey, QString::fromStdString(stack)}});
        }
        o.insert(kDecodersKey, stacks);
    }
}

// Reading and writing both walk this table, so a new key needs one entry here with all three
// functions. Its order is the order of the reasons in a message and of unreadKeys. Each asUnread
// must match what its reader leaves after a failure, or a save would overwrite a value that could
// not be read.
const KnownKey kKnownKeys[] = {
    {kPeriodKey, ReadPeriod, [](const DocSidecar& s) { return !s.samplePeriodSeconds; },
     [](const DocSidecar& s, QJsonObject& o) {
         if (s.samplePeriodSeconds) {
             o.insert(kPeriodKey, *s.samplePeriodSeconds);
         } else {
             // The object starts from what was read, so a period that has since been cleared must
             // be taken out explicitly.
             o.remove(kPeriodKey);
         }
     }},
    {kMarker1Key,
     [](const QJsonValue& v, DocSidecar& out, QString& why) {
         return ReadSampleNumber<&DocPlace::marker1, -1>(v, out, why, kMarker1Key);
     },
     [](const DocSidecar& s) { return PlaceOf(s).marker1 == DocPlace{}.marker1; },
     [](const DocSidecar& s, QJsonObject& o) { o.insert(kMarker1Key, PlaceOf(s).marker1); }},
    {kMarker2Key,
     [](const QJsonValue& v, DocSidecar& out, QString& why) {
         return ReadSampleNumber<&DocPlace::marker2, -1>(v, out, why, kMarker2Key);
     },
     [](const DocSidecar& s) { return PlaceOf(s).marker2 == DocPlace{}.marker2; },
     [](const DocSidecar& s, QJsonObject& o) { o.insert(kMarker2Key, PlaceOf(s).marker2); }},
    {kFirstSampleKey,
     [](const QJsonValue& v, DocSidecar& out, QString& why) {
         return ReadSampleNumber<&DocPlace::firstSample, 0>(v, out, why, kFirstSampleKey);
     },
     [](const DocSidecar& s) { return PlaceOf(s).firstSample == DocPlace{}.firstSample; },
     [](const DocSidecar& s, QJsonObject& o) {
         o.insert(kFirstSampleKey, PlaceOf(s).firstSample);
     }},
    {kZoomKey, ReadZoom, [](const DocSidecar& s) { return PlaceOf(s).zoom == DocPlace{}.zoom; },
     [](const DocSidecar& s, QJsonObject& o) { o.insert(kZoomKey, PlaceOf(s).zoom); }},
    {kDecodersKey, ReadDecoders,
     [](const DocSidecar& s) { return !s.decoders || s.decoders->empty(); }, WriteDecoders},
};

std::string Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Reads what bytes hold, as ReadSidecar does; a file that could not be loaded comes as why.
bool ReadObject(Found found, const QByteArray& bytes, const QString& name, DocSidecar& sidecar,
                std::string& message, QString why) {
    if (found == Found::None) {
        return false;
    }
    QJsonObject object;
    // A load failure skips the parsing and keeps the why it came with, which the message at the
    // end then uses.
    if (found == Found::Object && ParseObject(bytes, object, why) == Found::Object) {
        const int version = VersionOf(object);
        if (version == 0) {
            why = QStringLiteral("it has no version that Korvane writes");
        } else if (version > DocSidecar::kVersion) {
            why = QStringLiteral("it was written by a newer Korvane (version %1)").arg(version);
        } else {
            // Filled apart from the caller's sidecar and moved over on success, so every return of
            // false leaves that one unchanged.
            DocSidecar read;
            // Holds unknown keys as well as known ones, which is what lets WriteSidecar put them
            // back.
            read.object = Compact(object);
            read.place.emplace();
            QStringList whys;
            for (const KnownKey& k : kKnownKeys) {
                // An absent key reads as undefined and is no error; the default simply stands.
                const QJsonValue v = object.value(k.key);
                QString keyWhy;
                if (!v.isUndefined() && !k.read(v, read, keyWhy)) {
                    read.unreadKeys.push_back(k.key.toStdString());
                    whys.append(keyWhy);
                }
            }
            if (!whys.isEmpty()) {
                // The result is still true: with a bad marker1 and a good zoom, the zoom is
                // applied and the message names marker1.
                message = QStringLiteral("Ignored part of %1: %2")
                              .arg(name, whys.join(QStringLiteral("; ")))
                              .toStdString();
            }
            sidecar = std::move(read);
            return true;
        }
    }
    message = QStringLiteral("Ignored %1: %2").arg(name, why).toStdString();
    return false;
}

} // namespace

std::string SidecarPath(const std::string& documentPath) {
    return documentPath + ".korvane";
}

bool ReadSidecar(const std::string& documentPath, DocSidecar& sidecar, std::string& message) {
    const std::string path = SidecarPath(documentPath);
    QByteArray bytes;
    QString why;
    const Found found = LoadBytes(path, bytes, why);
    return ReadObject(found, bytes, FileName(path), sidecar, message, why);
}

bool ReadSidecarBytes(const std::string& bytes, const std::string& fileName, DocSidecar& sidecar,
                      std::string& message) {
    // The bytes are already in memory, so Found::Object skips the loading stage and the reason
    // passed along starts out empty.
    return ReadObject(Found::Object, QByteArray::fromStdString(bytes),
                      QString::fromStdString(fileName), sidecar, message, QString());
}

SidecarWrite WriteSidecar(const std::string& documentPath, DocSidecar& sidecar,
                          std::string& message) {
    const std::string path = SidecarPath(documentPath);
    QByteArray old;
    QJsonObject there;
    QString why;
    // Looks at the file now at the target path, which need not be the one read earlier, as when
    // saving under another name. With kVersion at 1, a version 2 file is left alone; a missing,
    // unusable or same-version file goes on to be written.
    if (LoadBytes(path, old, why) == Found::Object &&
        ParseObject(old, there, why) == Found::Object && VersionOf(there) > DocSidecar::kVersion) {
        message = QStringLiteral("Left %1 as it is: it was written by a newer Korvane (version %2)")
                      .arg(FileName(path))
                      .arg(VersionOf(there))
                      .toStdString();
        return SidecarWrite::LeftNewer;
    }
    // Starts from the keys read earlier, so those not in the table survive. Without earlier text
    // this yields an empty object, and the table fills it.
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(sidecar.object)).object();
    o.insert(kVersionKey, DocSidecar::kVersion);
    std::vector<std::string> unread;
    for (const KnownKey& k : kKnownKeys) {
        const std::string name = k.key.toStdString();
        // Take a file whose marker1 is "abc": it reads as -1 and is listed as unread. While
        // marker1 is still -1, "abc" stays; once the session sets it to 500, 500 is written and
        // the key leaves the list.
        const bool wasUnread = std::find(sidecar.unreadKeys.begin(), sidecar.unreadKeys.end(),
                                         name) != sidecar.unreadKeys.end();
        // What could not be read goes back as it was, until the session gives a value of its
        // own: no save drops what it could not apply.
        if (wasUnread && k.asUnread(sidecar) && o.contains(k.key)) {
            unread.push_back(name);
        } else {
            k.write(sidecar, o);
        }
    }
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::string error;
    if (!ReplaceWholeFile(path, std::string_view(bytes.constData(), size_t(bytes.size())), error)) {
        message = QStringLiteral("Could not write %1: %2")
                      .arg(FileName(path), QString::fromStdString(error))
                      .toStdString();
        return SidecarWrite::Failed;
    }
    // Updated only after the file was replaced, so after a failure the sidecar still holds its
    // earlier state for another attempt.
    sidecar.object = Compact(o);
    sidecar.unreadKeys = std::move(unread);
    return SidecarWrite::Written;
}

bool RemoveSidecar(const std::string& documentPath) {
    const std::string path = SidecarPath(documentPath);
    // A file that was not there to begin with counts as removed. errno is read only when unlink
    // has failed, since success does not set it.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
