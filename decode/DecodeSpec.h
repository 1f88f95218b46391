// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A decoder stack written as text, the way the sigrok command line writes its -P argument:
// "uart:rx=0:baudrate=115200:format=ascii", or stacked with ',' as
// "i2c:scl=0:sda=1,eeprom24xx". Each step is a decoder id followed by key=value settings; which
// keys are channels and which options only the decoder knows, so the text form keeps them
// together (CDecoderLibrary::Resolve tells them apart). Pure functions: any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct DecodeSpecStep {
    std::string id;
    std::vector<std::pair<std::string, std::string>> settings; // key, value, in written order
};

// Parses text into its steps, bottom of the stack first. False with a message for an empty
// step, a setting without '=' or without a key, and a key given twice in one step.
bool ParseDecodeSpec(std::string_view text, std::vector<DecodeSpecStep>& steps, std::string& error);

// The text ParseDecodeSpec reads back into the same steps.
std::string FormatDecodeSpec(const std::vector<DecodeSpecStep>& steps);
