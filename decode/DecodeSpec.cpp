// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecodeSpec.h"

#include <algorithm>

namespace {

// Turns a decoder stack written as text into steps and back. ParseDecodeSpec cuts the text at
// commas and hands each part to ParseStep, which cuts it at colons and each setting at its first
// '='. The first error ends the parse with a message and leaves no steps. Split returns views into
// the caller's text, which must outlive them, while the steps hold copies.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        // Empty parts are kept so that callers can refuse them: "a,,b" gives "a", "" and "b". With
        // no separator left, npos as the length takes the rest.
        parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

// The messages start with append rather than a literal + a temporary string: on that, g++ 12
// warns of overlapping copies (-Wrestrict) in optimised builds where there are none.
bool ParseStep(std::string_view text, DecodeSpecStep& step, std::string& error) {
    const std::vector<std::string_view> fields = Split(text, ':');
    // Split returns at least one part, so fields[0] exists even for empty text.
    step.id = std::string(fields[0]);
    if (step.id.empty()) {
        error = std::string("'").append(text) + "' names no decoder before its settings";
        return false;
    }
    for (size_t k = 1; k < fields.size(); ++k) {
        const std::string_view field = fields[k];
        const size_t eq = field.find('=');
        // Position 0 means the key is missing. An empty value is accepted: "format=" sets format
        // to "".
        if (eq == std::string_view::npos || eq == 0) {
            error = std::string("'").append(field) + "' of decoder " + step.id +
                    " is not a setting KEY=VALUE";
            return false;
        }
        std::string key(field.substr(0, eq));
        if (std::any_of(step.settings.begin(), step.settings.end(),
                        [&key](const auto& s) { return s.first == key; })) {
            error = "decoder " + step.id + " has '" + key + "' set twice";
            return false;
        }
        // Later '=' signs belong to the value: "a=b=c" gives key "a" and value "b=c".
        step.settings.emplace_back(std::move(key), std::string(field.substr(eq + 1)));
    }
    return true;
}

} // namespace

bool ParseDecodeSpec(std::string_view text, std::vector<DecodeSpecStep>& steps,
                     std::string& error) {
    steps.clear();
    if (text.empty()) {
        error = "an empty decoder stack; write it as DECODER:KEY=VALUE...[,DECODER...]";
        return false;
    }
    for (std::string_view part : Split(text, ',')) {
        if (part.empty()) {
            error = std::string("'").append(text) + "' has an empty step between commas";
            steps.clear();
            return false;
        }
        DecodeSpecStep step;
        if (!ParseStep(part, step, error)) {
            steps.clear();
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

// Joins without escaping. Steps that came from ParseDecodeSpec have no ',' or ':' inside them, so
// they read back the same.
std::string FormatDecodeSpec(const std::vector<DecodeSpecStep>& steps) {
    std::string text;
    for (const DecodeSpecStep& step : steps) {
        if (!text.empty())
            text += ',';
        text += step.id;
        for (const auto& [key, value] : step.settings)
            text += ':' + key + '=' + value;
    }
    return text;
}
