// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the tests' precompiled headers: a program of its own, so that they are made with the
// same code-model flags as the test programs that reuse them (a library's differ).
int main() {
    return 0;
}
