// Interruption by SIGINT and SIGTERM; see signals.h. The handler touches
// only lock-free atomics and a fixed buffer, and calls only unlink, signal
// and raise, all safe in a signal handler.
#include "driver/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

Stop_signals stop_signals;
std::atomic<bool> armed{false};
char cleanup_path[4096];
std::atomic<bool> has_cleanup{false};

extern "C" void on_stop_signal(int sig) {
  int expected = 0;
  if (armed.load() && stop_signals.caught.compare_exchange_strong(expected, sig)) return;
  if (has_cleanup.load()) unlink(cleanup_path);
  signal(sig, SIG_DFL);
  raise(sig);  // delivered once the handler returns: the default action ends the process
}

}  // namespace

Stop_signals& install_stop_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  return stop_signals;
}

void arm_stop_signals() { armed.store(true); }

void set_signal_cleanup(const char* path) {
  has_cleanup.store(false);
  if (!path || std::strlen(path) >= sizeof cleanup_path) return;
  std::strcpy(cleanup_path, path);
  has_cleanup.store(true);
}
