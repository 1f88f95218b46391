// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramVersion.h"

// The release is the build's KORVANE_VERSION macro, and VersionText joins it to the program's name
// and appends the fixed licence lines.
const char* KorvaneRelease() {
    return KORVANE_VERSION;
}

std::string VersionText(const std::string& program) {
    return program + " " + KorvaneRelease() +
           "\nLicense GPL-3.0-or-later: GNU GPL version 3 or later "
           "<https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.";
}
