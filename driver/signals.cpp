// Signal handlers of the programs; see signals.h. The handler touches only
// lock-free atomics and the fixed records of Temp_files, and calls only
// unlink, signal and raise, all safe in a signal handler.
#include "driver/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

Temp_files files;
Stop_signals stop_signals;
std::atomic<bool> armed{false};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets the stop request");

const int kEnding[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};

extern "C" void on_signal(int sig) {
  if ((sig == SIGINT || sig == SIGTERM) && armed.load()) {
    int expected = 0;
    if (stop_signals.caught.compare_exchange_strong(expected, sig)) {
      stop_signals.requested.store(true);
      return;
    }
  }
  files.remove_all();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered once the handler returns: the default action ends the process
}

}  // namespace

Temp_files& program_files() { return files; }

void install_cleanup_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  // one handler at a time: a second signal waits for the first to finish
  for (int sig : kEnding) sigaddset(&sa.sa_mask, sig);
  for (int sig : kEnding) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

Stop_signals& install_stop_signals() {
  install_cleanup_signals();
  return stop_signals;
}

void arm_stop_signals() { armed.store(true); }
