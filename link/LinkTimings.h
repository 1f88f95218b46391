// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The waits of the analyzer protocols, in milliseconds. The defaults are the protocols' own;
// the engine and the finder take them at construction, so a test can run the same code with
// shorter (or longer) waits. Plain values, copied by whoever uses them.

struct LinkTimings {
    // A discovery probe pauses this long after its two requests, then collects replies until
    // this long passes without one.
    int discoveryReceiveMs = 500;
    // The capture worker's receive gives up after this long without a datagram; with no
    // capture, the command is sent again after it.
    int captureReceiveMs = 1000;
    // The pause that ends every pass of the worker's loop; also the gap between the two
    // requests of a probe and between the two discovery passes at start-up.
    int pacingMs = 10;
};
