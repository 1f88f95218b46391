// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a protocol decoder is, as the decoding library describes it: its channels, options and
// the kinds of annotation it gives. Plain values, copied out of the library: any thread.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// An option's value is a whole number, a real number or a text, as the decoder's default is.
using DecoderOptionValue = std::variant<int64_t, double, std::string>;

// The value as the command line writes it: 115200, 1.5, ascii.
std::string FormatOptionValue(const DecoderOptionValue& value);

struct DecoderOption;

// The value text gives an option: a whole number or a real number where the option's default
// is one, else the text itself; a number that does not read as one stays text, which the
// library then refuses in its own words. False with a message when the option lists the
// values it allows and this is none of them.
bool OptionValueFromText(const DecoderOption& option, const std::string& text,
                         DecoderOptionValue& value, std::string& error);

struct DecoderChannel {
    std::string id;   // what a channel assignment names: "rx"
    std::string name; // "RX"
    std::string desc;
    bool required = false;
};

struct DecoderOption {
    std::string id;
    std::string desc;
    DecoderOptionValue defaultValue;
    std::vector<DecoderOptionValue> values; // the allowed values; empty = any of the type
};

struct AnnotationClass {
    std::string id; // "rx-data"
    std::string desc;
    int32_t row = -1; // index into DecoderInfo::rows of the first row that shows it; -1 none
};

struct AnnotationRow {
    std::string id;
    std::string desc;
    std::vector<int32_t> classes; // indices into DecoderInfo::classes
};

struct DecoderInfo {
    std::string id;       // "uart"
    std::string name;     // "UART"
    std::string longname; // "Universal Asynchronous Receiver/Transmitter"
    std::string desc;
    std::vector<std::string> inputs;      // "logic" for a decoder of sampled lines
    std::vector<std::string> outputs;     // what a decoder stacked on top may take
    std::vector<DecoderChannel> channels; // the required ones first, in the decoder's order
    std::vector<DecoderOption> options;
    std::vector<AnnotationClass> classes;
    std::vector<AnnotationRow> rows;

    const DecoderChannel* FindChannel(const std::string& channelId) const;
    const DecoderOption* FindOption(const std::string& optionId) const;
    // Whether this decoder takes what below gives, so it can be stacked on it.
    bool TakesFrom(const DecoderInfo& below) const;
};
