// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/SrMetadata.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace {

// Turns the metadata text of a sigrok session into a bounded SrMetadata and writes such a
// structure back as text. Reading goes in two passes: the lines are first gathered into sections,
// then one device section is picked and its values are checked. The order of those checks matters,
// because the channel count bounds both the unit size and the channel numbers tested after it. A
// failed read returns false with a message and may leave the result partly filled, while an
// unreadable sample rate merely counts as none.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A whole number of at most max, nothing else.
bool ParseCount(std::string_view s, int32_t max, int32_t& out) {
    // Parsing into 64 bits lets a number too large for int32_t be compared with max before it is
    // narrowed. The end pointer must reach the end of the text, so "16x" is refused, as is an
    // empty text. out is written only on success, and callers rely on that to keep their default.
    s = Trim(s);
    int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < 0 || v > max)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// One bracketed section with its keys. The transparent comparator std::less<> lets find and count
// take a plain C string without building a std::string.
struct Section {
    std::string name;
    std::map<std::string, std::string, std::less<>> keys;
};

} // namespace

// Accepts forms such as "100 MHz", "44.1 kHz", "1k" and a bare "44100". The prefix is
// case-sensitive only for M: a small m is no prefix here, so "10 mHz" gives 0 rather than ten
// megahertz.
uint64_t ParseSrRate(std::string_view text) {
    std::string_view s = Trim(text);
    // Digits with an optional fraction, then an optional prefix and "Hz".
    size_t i = 0;
    double value = 0;
    bool digits = false;
    // At most 20 digits are taken. A longer run leaves a digit at the front of the unit, which
    // then matches no unit and gives 0.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 20) {
        value = value * 10 + (s[i++] - '0');
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) {
            value += (s[i] - '0') * scale;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    std::string_view unit = Trim(s.substr(i));
    double factor = 1;
    if (!unit.empty() && (unit.front() == 'k' || unit.front() == 'K')) {
        factor = 1e3;
        unit.remove_prefix(1);
    } else if (!unit.empty() && unit.front() == 'M') {
        factor = 1e6;
        unit.remove_prefix(1);
    } else if (!unit.empty() && (unit.front() == 'G' || unit.front() == 'g')) {
        factor = 1e9;
        unit.remove_prefix(1);
    }
    if (!unit.empty() && unit != "Hz" && unit != "hz")
        return 0;
    // Rounding removes the error of adding decimal fractions in binary: 44.1 times 1000 may land
    // just beside 44100, and a plain cast could then give 44099.
    const double hz = std::round(value * factor);
    // Beyond a terahertz no sample word arrives; past 2^63 the conversion is undefined.
    if (!(hz >= 1 && hz <= 1e15))
        return 0;
    return static_cast<uint64_t>(hz);
}

// Picks the largest unit that divides the rate without remainder, so no digit is lost: 100000000
// becomes "100 MHz", 1500000 becomes "1500 kHz" and 44100 stays "44100 Hz". A rate of 0 fails
// every row and falls through to the last line.
std::string FormatSrRate(uint64_t hz) {
    const struct {
        uint64_t factor;
        const char* unit;
    } units[] = {{1'000'000'000, " GHz"}, {1'000'000, " MHz"}, {1'000, " kHz"}, {1, " Hz"}};
    for (const auto& u : units)
        if (hz >= u.factor && hz % u.factor == 0)
            return std::to_string(hz / u.factor) + u.unit;
    return std::to_string(hz) + " Hz";
}

bool ParseSrMetadata(std::string_view text, SrMetadata& meta, std::string& error) {
    meta = SrMetadata{};
    std::vector<Section> sections;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        // The line is not empty here, so front and back are defined. A lone "[" ends in no "]" and
        // is refused, which keeps size minus 2 below from wrapping around.
        if (line.front() == '[') {
            if (line.back() != ']') {
                error = "The session file's metadata has a broken section line.";
                return false;
            }
            sections.push_back(Section{std::string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || sections.empty()) {
            error = "The session file's metadata has a line that is no key and value.";
            return false;
        }
        // emplace keeps an existing entry, so the first of two equal keys in a section wins. The
        // split is at the first equals sign; later ones belong to the value.
        sections.back().keys.emplace(std::string(Trim(line.substr(0, eq))),
                                     std::string(Trim(line.substr(eq + 1))));
    }

    // The pointer goes into sections, which must not grow from here on: another push_back could
    // move the elements and leave device and the values looked up through it dangling.
    const Section* device = nullptr;
    for (const Section& s : sections)
        if (s.name.rfind("device ", 0) == 0 && s.keys.count("capturefile") > 0) {
            device = &s;
            break;
        }
    if (device == nullptr) {
        error = "The session file holds no capture: its metadata names no capture file.";
        return false;
    }
    const auto value = [device](const char* key) -> const std::string* {
        const auto it = device->keys.find(key);
        return it != device->keys.end() ? &it->second : nullptr;
    };
    // The dereference needs no null test because the section was chosen for having this key. The
    // value may still be empty.
    meta.captureFile = *value("capturefile");
    if (meta.captureFile.empty() || meta.captureFile.size() > 64 ||
        meta.captureFile.find_first_of("/\\") != std::string::npos) {
        error = "The session file's metadata names a capture file that cannot be one.";
        return false;
    }
    const std::string* probes = value("total probes");
    int32_t total = 0;
    // Any number is read, so that a file of more channels is refused with the count it has.
    if (probes == nullptr || !ParseCount(*probes, 1 << 20, total)) {
        error = "The session file's metadata gives no count of logic channels.";
        return false;
    }
    if (total > kSrMaxChannels) {
        error = "The session file has " + std::to_string(total) +
                " logic channels; a document's sample word holds at most 32.";
        return false;
    }
    // A count of 0 passes, but the unit size below is required even then.
    meta.totalProbes = total;
    // The unit must have a bit for each channel: 16 channels with a unit size of 1 give 8 < 16 and
    // are refused, while a unit size of 2 gives 16 and passes.
    const std::string* unit = value("unitsize");
    if (unit == nullptr || !ParseCount(*unit, 1 << 20, meta.unitSize) || meta.unitSize < 1 ||
        meta.unitSize > 4 || meta.unitSize * 8 < total) {
        error = "The session file's metadata gives a unit size (" +
                (unit != nullptr ? *unit : std::string("none")) + ") that does not hold its " +
                std::to_string(total) + " logic channels in at most 4 bytes.";
        return false;
    }
    if (const std::string* rate = value("samplerate"))
        meta.sampleRate = ParseSrRate(*rate);
    // The result is ignored on purpose of the default: an unreadable analog count leaves
    // totalAnalog at 0 and does not refuse the file.
    if (const std::string* analog = value("total analog"))
        ParseCount(*analog, 1 << 20, meta.totalAnalog);
    for (const auto& [key, name] : device->keys) {
        if (key.rfind("probe", 0) != 0 || key.size() == 5)
            continue;
        int32_t n = 0;
        // Any key that starts with "probe" and goes on must end in a number from 1 to total, or
        // the whole text is refused. Numbers count from 1 in the text and from 0 in SrChannel.
        if (!ParseCount(std::string_view(key).substr(5), 1 << 20, n) || n < 1 || n > total) {
            error = "The session file's metadata names channel " + key.substr(5) + " beyond its " +
                    std::to_string(total) + " logic channels.";
            return false;
        }
        meta.channels.push_back(SrChannel{n - 1, name});
    }
    // The map hands out its keys in text order, where "probe10" comes before "probe2", so channel
    // order has to be restored.
    std::sort(meta.channels.begin(), meta.channels.end(),
              [](const SrChannel& a, const SrChannel& b) { return a.index < b.index; });
    return true;
}

// The reverse of ParseSrMetadata. The samplerate line is left out when the rate is 0, which reads
// back as 0, and the channel index goes up by one again.
std::string FormatSrMetadata(const SrMetadata& meta) {
    std::string text =
        "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=" + meta.captureFile +
        "\ntotal probes=" + std::to_string(meta.totalProbes) + "\n";
    if (meta.sampleRate > 0)
        text += "samplerate=" + FormatSrRate(meta.sampleRate) + "\n";
    text += "total analog=" + std::to_string(meta.totalAnalog) + "\n";
    for (const SrChannel& c : meta.channels)
        text += "probe" + std::to_string(c.index + 1) + "=" + c.name + "\n";
    text += "unitsize=" + std::to_string(meta.unitSize) + "\n";
    return text;
}
