// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start and clean-up of the socket library. POSIX sockets need no start, but the
// application keeps the sequence so that a failure path exists and is reported the same way.
// Returns 0 on success, otherwise an error code for the "WSAStartup failed" message.

int SocketLibraryStartup();
void SocketLibraryCleanup();
