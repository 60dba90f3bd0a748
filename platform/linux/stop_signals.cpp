/*
 * Keeps the first SIGINT or SIGTERM in a flag that running work can poll.
 */
#include "platform/linux/stop_signals.h"

#include <csignal>

namespace Platform::Linux {
namespace {

volatile std::sig_atomic_t signalled = 0;

void onSignal(int signal) {
  if (signalled == 0) signalled = signal;
}

}  // namespace

void stopOnSignals() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  // SA_RESTART resumes interrupted system calls such as read, which would otherwise fail with
  // EINTR.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool stopSignalled() { return signalled != 0; }

int stopSignal() { return signalled; }

}  // namespace Platform::Linux
