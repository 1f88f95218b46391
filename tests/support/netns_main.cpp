// SPDX-License-Identifier: GPL-3.0-or-later
// gtest entry for network tests: the whole binary runs in its own network namespace.
#include "tests/support/NetNamespace.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnterPrivateNetwork();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
