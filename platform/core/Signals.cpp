/*
 * The set that BlockShutdownSignals blocks is the one to pass to WaitForShutdownSignal: sigwait
 * takes a pending signal from it without running a handler, so the signals must already be
 * blocked.
 */
#include "platform/core/Signals.h"

#include <pthread.h>

namespace zel {

sigset_t BlockShutdownSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return signals;
}

int WaitForShutdownSignal(const sigset_t& signals) {
  int received = 0;
  sigwait(&signals, &received);
  return received;
}

}  // namespace zel
