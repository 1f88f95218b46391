// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of a control connection, mapped onto the document and the front end.
#include "wcp/WcpSession.h"

#include "decode/DecodeRun.h"
#include "decode/DecodeSpec.h"
#include "decode/DecoderLibrary.h"
#include "decode/DocumentWords.h"
#include "model/KorvaneDoc.h"
#include "model/SignalEditor.h"
#include "model/SignalSearch.h"
#include "model/ThemeTable.h"
#include "model/VcdNames.h"
#include "wcp/WcpEdits.h"
#include "wcp/WcpFrontEnd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Handlers read their arguments from the JSON of one command, act on the document or the front
// end, and reply through Respond or Error; only the values answer is built as raw text and sent
// directly. NeedDocument and NeedSignal send the error themselves, so a handler that gets null
// from them just returns. Times from the client pass through SampleOf, and edits to the signal
// list are followed by DocumentChanged when something really changed. Run and TrigNow leave a
// capture serial in m_triggeredAt for WaitCapture to count from. WaitCapture and Decode may return
// before their answer is sent, with m_waiting saying which one is pending.
constexpr int64_t kMaxValuesPerCall = int64_t{1} << 20;
// Used by WaitCapture when the request has no numeric timeout_ms.
constexpr int kDefaultWaitMs = 10000;
// Ids travel as JSON numbers, which are doubles here. 2^48 leaves room below 2^53, up to which a
// double holds whole numbers exactly, so marker ids survive the trip.
constexpr uint64_t kMarkerIdBase = uint64_t{1} << 48;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Signals may differ in length, so the capture's sample count is taken from the longest; 0 when
// the list is empty.
int32_t LongestCount(const CKorvaneDoc& doc) {
    int32_t n = 0;
    for (const auto& s : doc.Signals())
        n = std::max(n, s->Count());
    return n;
}

// Accepts only a whole, non-negative JSON number: 7 passes, while "7", 7.5 and -1 give none.
// Callers decide whether none is an error or is passed over.
std::optional<uint64_t> IdOf(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The bound is 2^53. Above it neighbouring integers share one double, so an id could silently
    // name another item.
    if (d < 0 || d > 9007199254740992.0 || std::floor(d) != d)
        return std::nullopt;
    return static_cast<uint64_t>(d);
}

// The pointer is borrowed from the document's list and is good only while the signal stays in it.
CSignal* FindSignal(CKorvaneDoc& doc, uint64_t id) {
    for (const auto& s : doc.Signals())
        if (s->Uid() == id)
            return s.get();
    return nullptr;
}

// A colour as "#RRGGBB", "RRGGBB" or one of the plain names.
std::optional<uint32_t> ParseColor(QString text) {
    // Names are compared after the text is trimmed and lowercased, so entries here must be
    // lowercase to match.
    static const std::pair<const char*, uint32_t> names[] = {
        {"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},  {"green", 0x00FF00},
        {"blue", 0x0000FF},   {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF}, {"magenta", 0xFF00FF},
        {"orange", 0xFFA500}, {"gray", 0x808080},   {"grey", 0x808080}, {"purple", 0x800080},
    };
    text = text.trimmed().toLower();
    for (const auto& [name, rgb] : names)
        if (text == QLatin1String(name))
            return rgb;
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    bool ok = false;
    const uint32_t rgb = text.toUInt(&ok, 16);
    // The length is checked as well as the parse, so the short form "#fff", which is valid
    // hexadecimal, is refused rather than read as 0x000FFF.
    if (!ok || text.size() != 6)
        return std::nullopt;
    return rgb;
}

// The decimal digits of v at out, two at a time from a table; returns the end. The values'
// answer is mostly this, so it is worth more than std::to_chars's one digit at a time.
constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                          "25262728293031323334353637383940414243444546474849"
                          "50515253545556575859606162636465666768697071727374"
                          "75767778798081828384858687888990919293949596979899";

// Exactly eight digits of v (below 10^8): four pairs whose divisions do not wait on each other.
char* WriteEightDigits(char* out, uint32_t v) {
    // Leading zeros are kept because these digits follow others: 1205 becomes high 0 and low 1205,
    // written as 00001205.
    const uint32_t high = v / 10000, low = v % 10000;
    std::memcpy(out, kPairs + (high / 100) * 2, 2);
    std::memcpy(out + 2, kPairs + (high % 100) * 2, 2);
    std::memcpy(out + 4, kPairs + (low / 100) * 2, 2);
    std::memcpy(out + 6, kPairs + (low % 100) * 2, 2);
    return out + 8;
}

// The digits of v below 10^8, without leading zeros.
char* WriteSmall(char* out, uint32_t v) {
    // Eight bytes are enough only because v is below 10^8; a larger value would run off the front
    // of the buffer.
    char buffer[8];
    char* p = buffer + sizeof buffer;
    // Pairs are taken from the right and written backwards: 12345 stores 45, then 23, and leaves 1
    // for the step below.
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + (v % 100) * 2, 2);
        v /= 100;
    }
    // What is left is below 100. A single digit is written alone, since its table pair would bring
    // a leading zero; this also makes 0 come out as "0".
    if (v < 10) {
        *--p = char('0' + v);
    } else {
        p -= 2;
        std::memcpy(p, kPairs + v * 2, 2);
    }
    const size_t n = size_t(buffer + sizeof buffer - p);
    std::memcpy(out, p, n);
    return out + n;
}

// The decimal digits of v at out; returns the end. The values' answer is mostly this, so it
// takes pairs of digits from a table rather than one digit at a time.
char* WriteDecimal(char* out, uint32_t v) {
    // Above eight digits the number is split at 10^8. The largest, 4294967295, gives 42 through
    // WriteSmall and 94967295 through WriteEightDigits, ten characters in all; GetValues sizes its
    // buffers on that. No terminating NUL is written.
    if (v < 100000000)
        return WriteSmall(out, v);
    return WriteEightDigits(WriteSmall(out, v / 100000000), v % 100000000);
}

// A signal carries a theme number, not a free colour, so a requested colour is mapped to the theme
// whose unselected line colour is closest.
int32_t NearestTheme(uint32_t rgb) {
    int32_t best = kDefaultTheme;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int32_t t = 0; t < kThemeCount; ++t) {
        const uint32_t line = kThemes[t].lineUnselected;
        int64_t d = 0;
        for (int shift : {16, 8, 0}) {
            const int64_t a = (rgb >> shift) & 0xFF, b = (line >> shift) & 0xFF;
            // Squared differences of red, green and blue are summed; no root is needed just to
            // compare them. Signed 64-bit operands keep a - b right when b is the larger.
            d += (a - b) * (a - b);
        }
        // The strict comparison lets the lower theme number win a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = t;
        }
    }
    return best;
}

} // namespace

// Replies with the error itself when it returns null, so a caller must not answer a second time.
CKorvaneDoc* CWcpSession::NeedDocument(const std::string& command) {
    CKorvaneDoc* doc = m_front.Document();
    if (doc == nullptr)
        Error(command, "no document is open");
    return doc;
}

// Gives the signal whose id stands under key, or null after sending one error. A non-null result
// also means that a document is open, which SetItemColor relies on.
CSignal* CWcpSession::NeedSignal(const std::string& command, const QJsonObject& m,
                                 const char* key) {
    CKorvaneDoc* doc = NeedDocument(command);
    if (doc == nullptr)
        return nullptr;
    const std::optional<uint64_t> id = IdOf(m.value(QLatin1String(key)));
    CSignal* signal = id ? FindSignal(*doc, *id) : nullptr;
    // Two different mistakes get different messages: a well-formed id that matches no signal, and
    // a value that is no id at all.
    if (signal == nullptr)
        Error(command, id ? "no item has the id " + std::to_string(*id)
                          : std::string("\"") + key + "\" must be an item id");
    return signal;
}

// Turns a client's time into a sample number between 0 and INT32_MAX, so callers may narrow the
// result to int32_t. With 10 ticks a sample, time 25 is 2.5 samples and gives 2. A document
// without a sample period counts time in samples directly.
int64_t CWcpSession::SampleOf(const CKorvaneDoc& doc, double timestamp) const {
    double samples = timestamp;
    if (doc.SamplePeriod())
        samples = timestamp / double(SamplePeriodFromSeconds(*doc.SamplePeriod()).TicksPerSample());
    // Checked before the cast, because converting a NaN or an out-of-range double to an integer is
    // undefined. Times before the start become sample 0.
    if (!std::isfinite(samples) || samples < 0)
        return 0;
    return static_cast<int64_t>(std::min(std::floor(samples), double(INT32_MAX)));
}

// The inverse of SampleOf up to rounding: with 10 ticks a sample, sample 2 gives 20, the start of
// the span that SampleOf maps to 2.
double CWcpSession::TimestampOf(const CKorvaneDoc& doc, int64_t sample) const {
    if (doc.SamplePeriod())
        return double(sample) *
               double(SamplePeriodFromSeconds(*doc.SamplePeriod()).TicksPerSample());
    return double(sample);
}

// Having no document is not an error here: the answer is then an empty list.
void CWcpSession::GetItemList(const QJsonObject&) {
    QJsonArray ids;
    if (CKorvaneDoc* doc = m_front.Document())
        for (const auto& s : doc->Signals())
            ids.append(double(s->Uid()));
    Respond("get_item_list", {{QStringLiteral("ids"), ids}});
}

// All or nothing: the first id without a signal ends the command with an error, and the results
// gathered so far are dropped.
void CWcpSession::GetItemInfo(const QJsonObject& m) {
    CKorvaneDoc* doc = NeedDocument("get_item_info");
    if (doc == nullptr)
        return;
    QJsonArray results;
    for (const QJsonValue& v : m.value(QStringLiteral("ids")).toArray()) {
        const std::optional<uint64_t> id = IdOf(v);
        const CSignal* s = id ? FindSignal(*doc, *id) : nullptr;
        if (s == nullptr) {
            // The offending value is quoted as JSON, since it may be of any type. It is wrapped in
            // an array because a QJsonDocument holds an array or an object at its top, so 7 is
            // shown as [7].
            Error("get_item_info",
                  "no item has the id " +
                      QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString());
            return;
        }
        results.append(QJsonObject{{QStringLiteral("name"), QString::fromStdU16String(s->m_name)},
                                   {QStringLiteral("type"), QStringLiteral("Variable")},
                                   {QStringLiteral("id"), double(s->Uid())}});
    }
    Respond("get_item_info", {{QStringLiteral("results"), results}});
}

// The command name is a parameter so that replies carry the name the client used.
void CWcpSession::AddItems(const QJsonObject& m, const std::string& command) {
    CKorvaneDoc* doc = NeedDocument(command);
    if (doc == nullptr)
        return;
    QStringList paths;
    // Paths from both lists are joined in this order, with a "scope" string last, and the returned
    // ids follow the same order.
    for (const char* key : {"items", "variables"})
        for (const QJsonValue& v : m.value(QLatin1String(key)).toArray())
            paths.append(v.toString());
    if (m.value(QStringLiteral("scope")).isString())
        paths.append(m.value(QStringLiteral("scope")).toString());
    // Every path is understood before anything is added: a bad one adds nothing.
    std::vector<WcpItemPath> parsed;
    for (const QString& path : paths) {
        WcpItemPath item;
        std::string error;
        if (!ParseItemPath(*doc, path.toStdU16String(), item, error)) {
            Error(command, error);
            return;
        }
        parsed.push_back(item);
    }
    QJsonArray ids;
    bool changed = false;
    for (const WcpItemPath& item : parsed) {
        // A path that names a signal already in the document adds nothing, but its id is still
        // returned.
        if (item.existing != nullptr) {
            ids.append(double(item.existing->Uid()));
            continue;
        }
        const CSignal* added = AddFieldSignal(*doc, item);
        // A signal that could not be added for want of memory is left out, so the answer may hold
        // fewer ids than there were paths.
        if (added != nullptr) {
            ids.append(double(added->Uid()));
            changed = true;
        }
    }
    // Told once after the whole batch, and not at all when every path named an existing signal.
    if (changed)
        m_front.DocumentChanged(*doc);
    Respond(command, {{QStringLiteral("ids"), ids}});
}

// Places the requested markers and gives each a session id that RemoveItems can resolve later.
void CWcpSession::AddMarkers(const QJsonObject& m) {
    CKorvaneDoc* doc = NeedDocument("add_markers");
    if (doc == nullptr)
        return;
    QJsonArray markers = m.value(QStringLiteral("markers")).toArray();
    if (markers.isEmpty())
        markers = m.value(QStringLiteral("items")).toArray();
    // Korvane keeps two markers: each new one takes the first that is unset.
    std::vector<int> free;
    // A negative position means that the marker is unset.
    for (int which : {1, 2})
        if (m_front.Marker(which) < 0)
            free.push_back(which);
    // Compared before any marker is set, so a request that does not fit places none, and free[k]
    // below stays in range.
    if (size_t(markers.size()) > free.size()) {
        Error("add_markers", free.empty()
                                 ? std::string("Korvane keeps two markers, and both are set")
                                 : "Korvane keeps two markers, and Marker " +
                                       std::to_string(3 - free.front()) +
                                       " is set: there is room for one more");
        return;
    }
    QJsonArray ids;
    for (qsizetype k = 0; k < markers.size(); ++k) {
        const QJsonObject marker = markers[k].toObject();
        const int64_t sample = SampleOf(*doc, marker.value(QStringLiteral("time")).toDouble());
        const int which = free[size_t(k)];
        m_front.SetMarker(which, int32_t(sample));
        if (marker.value(QStringLiteral("move_focus")).toBool())
            m_front.CentreSample(int32_t(sample));
        // Far above any signal's id, so no id names two things.
        const uint64_t id = kMarkerIdBase + ++m_markersAdded;
        // The id leads to a marker slot, 1 or 2, not to a position.
        m_markerIds[id] = which;
        ids.append(double(id));
    }
    Respond("add_markers", {{QStringLiteral("ids"), ids}});
}

// Marker ids and signal ids may be mixed in one request. Ids that are malformed or match nothing
// are passed over, and the command is still acknowledged.
void CWcpSession::RemoveItems(const QJsonObject& m) {
    CKorvaneDoc* doc = NeedDocument("remove_items");
    if (doc == nullptr)
        return;
    std::vector<uint64_t> signalIds;
    for (const QJsonValue& v : m.value(QStringLiteral("ids")).toArray()) {
        const std::optional<uint64_t> id = IdOf(v);
        if (!id)
            continue;
        // Markers are looked up first and unset at once with -1. The entry is erased, so the same
        // id later in the list no longer counts as a marker.
        if (const auto it = m_markerIds.find(*id); it != m_markerIds.end()) {
            m_front.SetMarker(it->second, -1);
            m_markerIds.erase(it);
            continue;
        }
        signalIds.push_back(*id);
    }
    // Signals are collected and removed together, so the whole request is one command on the
    // document rather than one for each signal.
    if (RemoveSignals(*doc, signalIds))
        m_front.DocumentChanged(*doc);
    Respond("ack");
}

void CWcpSession::FocusItem(const QJsonObject& m) {
    if (CSignal* s = NeedSignal("focus_item", m, "id")) {
        m_front.FocusSignal(*s);
        Respond("ack");
    }
}

void CWcpSession::SetItemColor(const QJsonObject& m) {
    CSignal* s = NeedSignal("set_item_color", m, "id");
    if (s == nullptr)
        return;
    const std::optional<uint32_t> rgb = ParseColor(m.value(QStringLiteral("color")).toString());
    if (!rgb) {
        Error("set_item_color", "a colour is #RRGGBB or a plain name such as \"green\"");
        return;
    }
    // The dereference needs no check of its own: NeedSignal gave a signal, so a document is open.
    CKorvaneDoc& doc = *m_front.Document();
    // Asking for the theme the signal already has changes nothing and sends no notice, but is
    // still acknowledged.
    if (SetSignalTheme(doc, *s, NearestTheme(*rgb)))
        m_front.DocumentChanged(doc);
    Respond("ack");
}

// A missing or non-numeric timestamp reads as 0, which centres the view on sample 0.
void CWcpSession::SetViewportTo(const QJsonObject& m) {
    if (CKorvaneDoc* doc = NeedDocument("set_viewport_to")) {
        m_front.CentreSample(
            int32_t(SampleOf(*doc, m.value(QStringLiteral("timestamp")).toDouble())));
        Respond("ack");
    }
}

void CWcpSession::SetViewportRange(const QJsonObject& m) {
    if (CKorvaneDoc* doc = NeedDocument("set_viewport_range")) {
        int64_t first = SampleOf(*doc, m.value(QStringLiteral("start")).toDouble());
        int64_t last = SampleOf(*doc, m.value(QStringLiteral("end")).toDouble());
        // Bounds given in reverse are put in order rather than refused.
        if (last < first)
            std::swap(first, last);
        m_front.ShowRange(int32_t(first), int32_t(last));
        Respond("ack");
    }
}

// The cursor is marker 1, one of the two slots that AddMarkers hands out, so setting it leaves at
// most marker 2 for that command. It gets no id of its own.
void CWcpSession::SetCursor(const QJsonObject& m) {
    if (CKorvaneDoc* doc = NeedDocument("set_cursor")) {
        m_front.SetMarker(1,
                          int32_t(SampleOf(*doc, m.value(QStringLiteral("timestamp")).toDouble())));
        Respond("ack");
    }
}

void CWcpSession::ZoomToFit(const QJsonObject&) {
    if (NeedDocument("zoom_to_fit") != nullptr) {
        m_front.ZoomToFit();
        Respond("ack");
    }
}

void CWcpSession::Load(const QJsonObject& m) {
    const QJsonValue source = m.value(QStringLiteral("source"));
    if (!source.isString() || source.toString().isEmpty()) {
        Error("load", "\"source\" must be the path of a document");
        return;
    }
    // Acknowledged before the work starts: a client first sees the ack, then either an error or
    // the waveforms_loaded event, which reports the real outcome.
    Respond("ack");
    std::string error;
    const std::string path = source.toString().toStdString();
    if (!m_front.Load(path, error)) {
        Error("load", error);
        return;
    }
    // The ids named markers set over the previous document. A failed load returns above and keeps
    // them.
    m_markerIds.clear();
    Event("waveforms_loaded", {{QStringLiteral("source"), source}});
}

// Unlike Load, this acknowledges only after the reload has succeeded, so a failure gives an error
// and no ack.
void CWcpSession::Reload(const QJsonObject&) {
    std::string error;
    if (!m_front.Reload(error)) {
        Error("reload", error);
        return;
    }
    Respond("ack");
    if (CKorvaneDoc* doc = m_front.Document())
        Event("waveforms_loaded", {{QStringLiteral("source"), Q(doc->GetPathName())}});
}

// The first signal stays, since signals added for a bit field take their values from it.
void CWcpSession::Clear(const QJsonObject&) {
    if (CKorvaneDoc* doc = NeedDocument("clear")) {
        if (RemoveAllButFirst(*doc))
            m_front.DocumentChanged(*doc);
        Respond("ack");
    }
}

// A refusal by the front end is answered with its reason and leaves m_ended unset. On success the
// ack goes out before the session is marked as ended.
void CWcpSession::Shutdown(const QJsonObject&) {
    std::string error;
    if (!m_front.Shutdown(error)) {
        Error("shutdown", error);
        return;
    }
    Respond("ack");
    m_ended = true;
}

void CWcpSession::Run(const QJsonObject& m) {
    const QJsonValue on = m.value(QStringLiteral("on"));
    if (!on.isBool()) {
        Error("korvane.run", "\"on\" must be true or false");
        return;
    }
    // The serial is read before the run starts. Read afterwards, it could already include a
    // capture that finished at once, and WaitCapture would then wait for another.
    if (CKorvaneDoc* doc = m_front.Document(); doc != nullptr && on.toBool())
        m_triggeredAt = m_front.CaptureSerial(*doc);
    m_front.SetRun(on.toBool());
    Respond("ack");
}

// As in Run, the serial is noted before the trigger so that even an immediate capture counts as
// new.
void CWcpSession::TrigNow(const QJsonObject&) {
    if (CKorvaneDoc* doc = m_front.Document())
        m_triggeredAt = m_front.CaptureSerial(*doc);
    m_front.TrigNow();
    Respond("ack");
}

// Answers at once when a capture has arrived since the last Run or TrigNow. Otherwise it marks the
// session as waiting and arms the timer, and the reply comes later.
void CWcpSession::WaitCapture(const QJsonObject& m) {
    CKorvaneDoc* doc = NeedDocument("korvane.wait_capture");
    if (doc == nullptr)
        return;
    // If the trigger noted serial 5 and the capture is now 6, the answer is immediate. Without a
    // noted trigger, counting starts at the current serial, so only a later capture will do.
    const uint64_t since = m_triggeredAt.value_or(m_front.CaptureSerial(*doc));
    // One trigger serves one wait; a second wait without a new trigger looks for the next capture.
    m_triggeredAt.reset();
    if (m_front.CaptureSerial(*doc) > since) {
        AnswerCapture();
        return;
    }
    const QJsonValue timeout = m.value(QStringLiteral("timeout_ms"));
    int ms = kDefaultWaitMs;
    // Clamped while still a double, so the cast to int cannot overflow. The limits are one
    // millisecond and one day.
    if (timeout.isDouble())
        ms = int(std::clamp(timeout.toDouble(), 1.0, 86400000.0));
    m_waiting = Waiting::Capture;
    m_armTimer(ms);
}

// The document is fetched afresh, as it may have been closed while the client was waiting.
void CWcpSession::AnswerCapture() {
    CKorvaneDoc* doc = m_front.Document();
    if (doc == nullptr) {
        Error("korvane.wait_capture", "the document was closed");
        return;
    }
    Respond("korvane.wait_capture",
            {{QStringLiteral("number"), doc->CaptureNumber()},
             {QStringLiteral("serial"), double(m_front.CaptureSerial(*doc))},
             {QStringLiteral("samples"), LongestCount(*doc)}});
}

// Sends the samples from start up to but not including end. A missing start means 0 and a missing
// end means the signal's length, so a request without either asks for everything.
void CWcpSession::GetValues(const QJsonObject& m) {
    const CSignal* s = NeedSignal("korvane.get_values", m, "id");
    if (s == nullptr)
        return;
    const int64_t count = s->Count();
    const QJsonValue startValue = m.value(QStringLiteral("start"));
    const QJsonValue endValue = m.value(QStringLiteral("end"));
    const int64_t start = startValue.isDouble() ? int64_t(startValue.toDouble()) : 0;
    const int64_t end = endValue.isDouble() ? int64_t(endValue.toDouble()) : count;
    // An empty range passes and gives an empty list. Since end is at most the signal's 32-bit
    // count, the narrowing to int32_t further down loses nothing.
    if (start < 0 || end < start || end > count) {
        Error("korvane.get_values", "the signal holds samples 0 to " + std::to_string(count) +
                                        " (end excluded); asked for " + std::to_string(start) +
                                        " to " + std::to_string(end));
        return;
    }
    if (end - start > kMaxValuesPerCall) {
        Error("korvane.get_values",
              "at most 1048576 values a call; asked for " + std::to_string(end - start));
        return;
    }
    // Written by hand: a million numbers through a JSON tree would cost many times the bytes.
    std::string text = "{\"type\":\"response\",\"command\":\"korvane.get_values\",\"start\":" +
                       std::to_string(start) + ",\"values\":[";
    // The numbers are most of the work: slices of them are written side by side, each into
    // room for its widest numbers and commas, and joined after.
    const int64_t wanted = end - start;
    // Below 65536 values one slice does it all without starting a thread. The lower clamp matters
    // because hardware_concurrency may return 0.
    const int64_t slices =
        wanted < (int64_t{1} << 16)
            ? 1
            : std::clamp<int64_t>(int64_t(std::thread::hardware_concurrency()), 1, 8);
    std::vector<std::string> parts(static_cast<size_t>(slices));
    const auto write = [&](int64_t k) {
        // Multiplying before dividing makes the slices meet exactly: 100000 values in 3 slices end
        // at 33333, 66666 and 100000, with no gap or overlap.
        const int32_t first = int32_t(start + wanted * k / slices);
        const int32_t last = int32_t(start + wanted * (k + 1) / slices);
        std::string& part = parts[size_t(k)];
        // Ten digits for the largest 32-bit value plus one comma make 11 bytes.
        part.resize(size_t(last - first) * 11);
        char* out = part.data();
        s->Values().ForBlocks(first, last, [&](const uint32_t* v, int32_t at, int32_t n) {
            for (int32_t i = 0; i < n; ++i) {
                // A comma goes before every value but the first of the whole request, not of the
                // slice, so the parts can be joined as they are.
                if (at + i != start)
                    *out++ = ',';
                out = WriteDecimal(out, v[i]);
            }
        });
        // Cuts off the room that shorter numbers did not use; otherwise stray bytes would end up
        // in the message.
        part.resize(size_t(out - part.data()));
    };
    std::vector<std::thread> helpers;
    for (int64_t k = 1; k < slices; ++k)
        helpers.emplace_back(write, k);
    // This thread writes slice 0 itself, so only slices - 1 helpers are started. They refer to
    // locals of this function and must be joined before parts is read.
    write(0);
    for (std::thread& t : helpers)
        t.join();
    // The extra 2 is for the closing "]}", so the joined text is allocated once.
    size_t total = text.size() + 2;
    for (const std::string& part : parts)
        total += part.size();
    text.reserve(total);
    for (const std::string& part : parts)
        text += part;
    text += "]}";
    m_send(text);
}

// Searches for a value when the request has one, otherwise for an edge, in either direction.
// Nothing found is a normal answer with a null sample.
void CWcpSession::Find(const QJsonObject& m) {
    const CSignal* s = NeedSignal("korvane.find", m, "id");
    if (s == nullptr)
        return;
    const QJsonValue fromValue = m.value(QStringLiteral("from"));
    // -1 stands for no starting point, and any negative number is treated the same way. The clamp
    // keeps the cast within int32_t.
    const int32_t from = fromValue.isDouble()
                             ? int32_t(std::clamp(fromValue.toDouble(), -1.0, double(INT32_MAX)))
                             : -1;
    const QString direction = m.value(QStringLiteral("direction")).toString(QStringLiteral("next"));
    if (direction != QStringLiteral("next") && direction != QStringLiteral("previous")) {
        Error("korvane.find", "\"direction\" is \"next\" or \"previous\"");
        return;
    }
    const bool next = direction == QStringLiteral("next");
    int32_t found = -1;
    if (m.contains(QStringLiteral("value"))) {
        const QJsonValue v = m.value(QStringLiteral("value"));
        // A number is turned into its decimal text so that 255 and "255" go through the same
        // pattern parser.
        const std::string text =
            v.isDouble() ? std::to_string(uint64_t(v.toDouble())) : v.toString().toStdString();
        ValuePattern pattern;
        std::string error;
        if (!ParseSearchPattern(*s, kWholeValue, text, pattern, error)) {
            Error("korvane.find", error);
            return;
        }
        // A backward search without a starting point begins at the count, one past the last
        // sample.
        found = next ? NextMatch(*s, kWholeValue, pattern, from)
                     : PreviousMatch(*s, kWholeValue, pattern, from < 0 ? s->Count() : from);
    } else {
        found = next ? NextEdge(*s, kWholeValue, std::max(from, 0))
                     : PreviousEdge(*s, kWholeValue, from < 0 ? s->Count() : from);
    }
    Respond("korvane.find", {{QStringLiteral("sample"),
                              found < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(found)}});
}

// Checks the stack and gathers its input here, runs the decoding on a worker thread, and replies
// from a function posted back through m_post.
void CWcpSession::Decode(const QJsonObject& m) {
    CKorvaneDoc* doc = NeedDocument("korvane.decode");
    if (doc == nullptr)
        return;
    const std::string spec = m.value(QStringLiteral("stack")).toString().toStdString();
    std::vector<DecodeSpecStep> steps;
    DecoderStack stack;
    std::string error;
    // The steps are resolved only if the text parsed, and both fill the same error string.
    if (!ParseDecodeSpec(spec, steps, error) || !CDecoderLibrary::Resolve(steps, stack, error)) {
        Error("korvane.decode", error);
        return;
    }
    DecodeRequest request;
    try {
        request.input = DocumentWords(*doc);
    } catch (const std::bad_alloc&) {
        Error("korvane.decode", "not enough memory for the capture's words");
        return;
    }
    request.stacks.push_back(std::move(stack));
    request.samplePeriod = doc->SamplePeriod();
    // Set before the thread starts, so the session already counts as waiting when the result is
    // posted.
    m_waiting = Waiting::Decode;
    // A decode takes as long as the capture is big: off this thread, its answer posted back.
    // Commands wait while one runs, so the one before has handed its answer back already.
    if (m_decoder.joinable())
        m_decoder.join();
    // The worker owns its request and does not touch the document. The alive and cancel flags are
    // copied in, so they can be used without going through the session.
    m_decoder = std::thread(
        [request = std::move(request), post = m_post, alive = m_alive, cancel = m_cancel, this] {
            // Held by shared pointer so that copying the posted function does not copy the whole
            // result.
            auto result = std::make_shared<DecodeResult>(RunDecode(request, cancel.get()));
            post([result, alive, this] {
                // The session may be gone by the time this runs. The flag is kept alive by the
                // capture and must be tested before any member is used.
                if (!*alive)
                    return;
                // The request held one stack, so the first outcome is the one wanted.
                const StackOutcome& outcome = result->stacks.front();
                if (outcome.failure != DecodeFailure::None) {
                    Error("korvane.decode", outcome.error);
                } else {
                    QJsonArray annotations;
                    for (const Annotation& a : outcome.annotations)
                        annotations.append(
                            QJsonObject{{QStringLiteral("start"), double(a.start)},
                                        {QStringLiteral("end"), double(a.end)},
                                        {QStringLiteral("decoder"), Q(outcome.DecoderId(a))},
                                        {QStringLiteral("class"), Q(outcome.ClassId(a))},
                                        {QStringLiteral("text"),
                                         a.texts.empty() ? QString() : Q(a.texts.front())}});
                    Respond("korvane.decode", {{QStringLiteral("annotations"), annotations}});
                }
                // The answer is sent first, then the wait is cleared, then Drain takes up the
                // commands held back meanwhile; their replies therefore follow this one.
                m_waiting = Waiting::None;
                Drain();
            });
        });
}

// An empty or non-string path is refused before the front end is asked to write.
void CWcpSession::Save(const QJsonObject& m) {
    CKorvaneDoc* doc = NeedDocument("korvane.save");
    if (doc == nullptr)
        return;
    const QJsonValue path = m.value(QStringLiteral("path"));
    if (!path.isString() || path.toString().isEmpty()) {
        Error("korvane.save", "\"path\" must name the file to write");
        return;
    }
    std::string error;
    if (!m_front.Save(*doc, path.toString().toStdString(), error)) {
        Error("korvane.save", error);
        return;
    }
    Respond("ack");
}
