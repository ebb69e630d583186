// The process's shutdown signals: SIGINT and SIGTERM are blocked in every thread (threads inherit
// the mask) and taken by one waiting thread instead, so shutdown runs as ordinary code.
#pragma once

#include <signal.h>

namespace zel {

// Call first thing in main, before any thread starts. Also ignores SIGPIPE (a peer that closes
// while we write is an error code, not a process exit).
sigset_t BlockShutdownSignals();
// Blocks until SIGINT or SIGTERM arrives; answers the signal.
int WaitForShutdownSignal(const sigset_t& signals);

}  // namespace zel
