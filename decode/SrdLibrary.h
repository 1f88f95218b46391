// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's one libsigrokdecode, for the files of decode/ only: its start, the locks that
// serialise it, where its messages go, and its decoders read into plain values.
//
// The library keeps process-global state it does not guard: the interpreter (started once,
// never twice), the list of loaded decoders, and the list of sessions, which its own decode
// threads walk while a session runs. Hence two locks, always taken in this order:
// - SessionLock: held by a decode from before its sessions are made until after they are
//   destroyed, so only one decode runs in the process at a time; timed, so that a decode
//   waiting for another can give up when it is cancelled;
// - CatalogueLock: held around every load or reading of decoders and every call that looks
//   a decoder up, so describing decoders on one thread may go on while another decodes.

#include "decode/DecoderInfo.h"

#include <mutex>
#include <string>
#include <vector>

struct srd_decoder;

namespace srd {

// Starts the library on the first call; every later call gives the first call's outcome.
// extraDir (may be empty) is searched for decoders before the installed ones; it counts only
// on the first call. Any thread.
bool Start(const std::string& extraDir, std::string& error);

std::timed_mutex& SessionLock();
std::mutex& CatalogueLock();

// Collects the library's messages: those said on the thread that made it, and, for the one
// marked as the session's, those said on the library's own decode threads. Lives on one
// thread's stack; at most one is marked as the session's (under SessionLock).
class MessageCatch {
public:
    explicit MessageCatch(bool forSession = false);
    ~MessageCatch();
    MessageCatch(const MessageCatch&) = delete;
    MessageCatch& operator=(const MessageCatch&) = delete;

    // What was said since the last Take, one message a line, and forgets it.
    std::string Take();
    // Whether any message not yet taken contains text.
    bool Saw(const std::string& text) const;

    // Where the library's log callback hands each message: to the catch of the thread that
    // said it, else to the session's, else to standard error.
    static void Deliver(std::string message);

private:
    std::vector<std::string> m_messages; // guarded by the log lock of SrdLibrary.cpp
    MessageCatch* m_outer = nullptr;
    bool m_forSession;
};

// The loaded decoder of that id, loading it first when needed; nullptr with a message when
// there is none. Needs CatalogueLock.
srd_decoder* Load(const std::string& id, std::string& error);

// The decoder's description as plain values. Needs CatalogueLock.
DecoderInfo Describe(const srd_decoder& decoder);

} // namespace srd
