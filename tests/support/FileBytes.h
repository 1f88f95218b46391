// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: a whole file's bytes, for comparing what a program wrote. Empty when the file
// cannot be read.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
