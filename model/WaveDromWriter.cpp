// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/WaveDromWriter.h"

#include "model/Utf8.h"
#include "platform/WholeFile.h"
#include "platform/WriteAll.h"

#include <vector>

namespace {

// Escaping runs on the UTF-8 bytes rather than on the UTF-16 text; a quote or backslash byte is
// never part of a multi-byte sequence, so no character is split.
void PutString(std::string& out, std::u16string_view text) {
    std::string utf8;
    AppendUtf8(utf8, text);
    out += '"';
    for (const char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Walks the span once, building the wave string and its data texts side by side. Values 5, 5, 7
// followed by two samples past the end give "=.=x." with two data texts, one for each '='.
void PutSignal(std::string& out, const CSignal& s, const WaveDromSpan& span) {
    const SignalValues values = s.Values();
    const int64_t count = values.Count();
    // A one-bit signal that is analog or for which AllBits() holds is still drawn as a data wave.
    const bool bit = !s.AllBits() && s.NumBits() == 1 && !s.m_analog;
    std::string wave;
    std::vector<std::u16string> data;
    bool had = false;     // the sample before had a value
    bool unknown = false; // the sample before had none
    uint32_t previous = 0;
    for (int64_t i = span.first; i <= span.last; ++i) {
        // Samples at or past count have no value: the first is written 'x' and those after it '.',
        // which repeats the column before.
        if (i >= count) {
            wave += unknown ? '.' : 'x';
            unknown = true;
            had = false;
            continue;
        }
        unknown = false;
        const uint32_t v = values.Value(static_cast<int32_t>(i));
        if (had && v == previous) {
            wave += '.';
        } else if (bit) {
            wave += (v & 1) != 0 ? '1' : '0';
        } else {
            // WaveDrom pairs the data texts with the '=' columns in order, so each '=' must add
            // exactly one text.
            wave += '=';
            std::u16string text;
            s.FormatValue(text, v);
            data.push_back(std::move(text));
        }
        had = true;
        previous = v;
    }
    out += "  {\"name\": ";
    PutString(out, s.m_name);
    out += ", \"wave\": \"" + wave + "\"";
    if (!data.empty()) {
        out += ", \"data\": [";
        for (size_t k = 0; k < data.size(); ++k) {
            if (k > 0)
                out += ", ";
            PutString(out, data[k]);
        }
        out += "]";
    }
    out += "},\n";
}

} // namespace

// On refusal json is left as it was; on success its old content is replaced.
bool WaveDromJson(const SignalList& list, const WaveDromSpan& span, std::string& json,
                  std::string& error) {
    // Past this check a span has at least one sample, as last is included: first 5 and last 5 make
    // one column.
    if (span.first < 0 || span.last < span.first) {
        error = "There is no span of samples to draw: mark its two ends first.";
        return false;
    }
    const int64_t samples = span.last - span.first + 1;
    if (samples > kWaveDromMaxSamples) {
        error = "The span holds " + std::to_string(samples) + " samples; a WaveDrom diagram " +
                "draws one column a sample and takes at most " +
                std::to_string(kWaveDromMaxSamples) + ".";
        return false;
    }
    json = "{\"signal\": [\n";
    for (const auto& s : list)
        PutSignal(json, *s, span);
    std::string nodes(static_cast<size_t>(samples), '.');
    int placed = 0;
    // With first 10, a marker at 12 takes column 2. A marker that is unset, outside the span or on
    // a column already taken is left out and not counted.
    const auto place = [&](const std::optional<int64_t>& marker, char name) {
        if (marker && *marker >= span.first && *marker <= span.last &&
            nodes[static_cast<size_t>(*marker - span.first)] == '.') {
            nodes[static_cast<size_t>(*marker - span.first)] = name;
            ++placed;
        }
    };
    place(span.marker1, 'A');
    place(span.marker2, 'B');
    if (placed > 0) {
        json += "  {\"name\": \"markers\", \"node\": \"" + nodes + "\"},\n";
    }
    // No comma after the last entry: WaveDrom reads strict JSON as well as its own.
    if (json.size() >= 2 && json[json.size() - 2] == ',')
        json.erase(json.size() - 2, 1);
    json += "],\n";
    // The arrow needs both nodes, so two markers on one sample give a node A and no edge.
    if (placed == 2)
        json += " \"edge\": [\"A<->B\"],\n";
    // Column numbering starts at the span's first sample, so the ticks show sample numbers of the
    // recording.
    json += " \"head\": {\"tick\": " + std::to_string(span.first) + "}\n}\n";
    return true;
}

bool WriteWaveDrom(const SignalList& list, const WaveDromSpan& span, const std::string& path,
                   std::string& error) {
    std::string json;
    // The whole text is built before the file is opened, so a refused span never reaches the disk.
    if (!WaveDromJson(list, span, json, error))
        return false;
    CReplacementFile file;
    if (!file.Open(path, error))
        return false;
    int err = 0;
    if (!WriteAll(file.Fd(), json.data(), json.size(), err)) {
        file.DescribeWriteError(err, error);
        return false;
    }
    // Commit comes last, once every byte has been written; the error paths above return without
    // it.
    return file.Commit(error);
}
