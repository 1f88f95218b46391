// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each Korvane program answers to --version: its name, the release and the licence, in
// the wording GNU programs use. Any thread.

#include <string>

// The release the build was made from, such as "0.1.0".
const char* KorvaneRelease();

// "PROGRAM RELEASE" and the licence, one line each, without a newline after the last.
std::string VersionText(const std::string& program);
