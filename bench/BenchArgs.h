// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmarks' own flags, taken out of the command line before the benchmark library reads
// it (it refuses what it does not know).

#include <cstddef>
#include <cstring>

// Takes argv[i] out; i then stands before the argument that took its place.
inline void TakeArgument(int& argc, char** argv, int& i) {
    std::memmove(argv + i, argv + i + 1, sizeof(char*) * static_cast<size_t>(argc - i));
    --argc;
    --i;
}

// Whether the flag was given, every copy of it taken out.
inline bool TakeFlag(int& argc, char** argv, const char* flag) {
    bool given = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) {
            given = true;
            TakeArgument(argc, argv, i);
        }
    }
    return given;
}
