// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder of its own a benchmark writes its files into, made once per process under the
// system's temporary folder.

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string BenchDir() {
    static const std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "korvane-benchXXXXXX").string();
        return std::string(::mkdtemp(tmpl.data()));
    }();
    return dir;
}
