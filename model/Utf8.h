// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names as the field's other tools write them: UTF-8. Pure functions: any thread.

#include <string>
#include <string_view>

// Appends text as UTF-8; a lone surrogate becomes U+FFFD and a control character '_', so
// that a name stays on its line in a text of lines.
void AppendUtf8(std::string& out, std::u16string_view text);
// UTF-8 as UTF-16; a byte that starts no valid sequence is read as U+FFFD.
std::u16string FromUtf8(std::string_view s);
