// SPDX-License-Identifier: GPL-3.0-or-later
// korvane-sim refuses, with a message and the usage exit code, options it could not honour.
#include "tests/support/NetNamespace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Runs the simulator program with options beyond its limits and checks the exit status and the
// text it leaves on stderr.
TEST(SimCommandLine, RefusesWhatItCouldNotHonour) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--free-run 1e-12", "free-run rate"},
        {"--free-run 1e12", "free-run rate"},
        {"--free-run 10 --seconds 1e10", "free-run duration"},
        {"--samples-log2 25", "65536 datagrams"},
        {"--bytes-log2 3 --samples-log2 24", "65536 datagrams"},
    };
    const std::string err = testing::TempDir() + "korvane-sim-stderr";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // RunStatus returns only the status, so stderr goes to a file that is read back. The empty
        // stdin keeps the program from waiting for input.
        const int status =
            RunStatus(std::string(KORVANE_SIM " ") + c.args + " </dev/null 2>" + err);
        std::ifstream f(err);
        std::stringstream text;
        text << f.rdbuf();
        EXPECT_EQ(status, 2);
        EXPECT_NE(text.str().find(c.message), std::string::npos) << text.str();
        // Searching backwards from position 0 can match only at the very start.
        EXPECT_EQ(text.str().rfind("korvane-sim: ", 0), 0u) << text.str();
    }
    std::remove(err.c_str());
}
