// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/DecoderInfo.h"

#include <algorithm>
#include <charconv>

// Converts option values between text and typed form, and looks things up in a decoder's
// description. The type of an option's default decides how OptionValueFromText reads the text, and
// FormatOptionValue lists the allowed values when it refuses one. The lookups compare ids exactly
// and return pointers into the DecoderInfo's own vectors, valid only while those stay unchanged.
std::string FormatOptionValue(const DecoderOptionValue& value) {
    if (const auto* i = std::get_if<int64_t>(&value))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) {
        char text[32];
        // Gives the shortest text that reads back as the same double, whatever the locale.
        const auto end = std::to_chars(text, text + sizeof text, *d).ptr;
        return std::string(text, end);
    }
    return std::get<std::string>(value);
}

namespace {

template <typename Number> bool ReadWhole(const std::string& text, Number& number) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    // The whole text must be the number: "12x" fails because reading stops at the x, and a number
    // out of range fails through ec.
    return !text.empty() && ec == std::errc() && ptr == end;
}

} // namespace

bool OptionValueFromText(const DecoderOption& option, const std::string& text,
                         DecoderOptionValue& value, std::string& error) {
    int64_t whole = 0;
    double real = 0;
    if (std::holds_alternative<int64_t>(option.defaultValue) && ReadWhole(text, whole))
        value = whole;
    else if (std::holds_alternative<double>(option.defaultValue) && ReadWhole(text, real))
        value = real;
    else
        value = text;
    // A value of another type than the default passes unchecked. With 5 to 8 allowed, "9" is
    // refused here but "nine" goes through as text.
    if (option.values.empty() || value.index() != option.defaultValue.index() ||
        std::find(option.values.begin(), option.values.end(), value) != option.values.end())
        return true;
    error = "option '" + option.id + "' cannot be '" + text + "'; it takes ";
    for (size_t k = 0; k < option.values.size(); ++k)
        error += (k == 0 ? "" : ", ") + FormatOptionValue(option.values[k]);
    return false;
}

const DecoderChannel* DecoderInfo::FindChannel(const std::string& channelId) const {
    const auto it = std::find_if(channels.begin(), channels.end(),
                                 [&](const DecoderChannel& c) { return c.id == channelId; });
    return it != channels.end() ? &*it : nullptr;
}

const DecoderOption* DecoderInfo::FindOption(const std::string& optionId) const {
    const auto it = std::find_if(options.begin(), options.end(),
                                 [&](const DecoderOption& o) { return o.id == optionId; });
    return it != options.end() ? &*it : nullptr;
}

// One shared name is enough; a decoder without inputs takes from nothing.
bool DecoderInfo::TakesFrom(const DecoderInfo& below) const {
    return std::any_of(inputs.begin(), inputs.end(), [&below](const std::string& in) {
        return std::find(below.outputs.begin(), below.outputs.end(), in) != below.outputs.end();
    });
}
