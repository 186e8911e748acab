// Interruption of a run by SIGINT or SIGTERM.
//
// While the graph loads a signal ends the process at once, as it would
// without a handler. Once the search runs, the first signal only asks it to
// stop: the run finishes as at the time limit (report, check, clique) and
// exits with 128 + the signal's number. A second signal ends it at once. A
// file the run made for itself (the copy of a piped graph) is removed
// whenever a signal ends the process.
#pragma once

#include <atomic>

struct Stop_signals {
  std::atomic<int> caught{0};  // number of the first signal after arm(), 0 before
};

// Installs the handlers; there is one such object per process.
Stop_signals& install_stop_signals();
// From now on the first signal asks to stop instead of ending the process.
void arm_stop_signals();
// The file to remove when a signal ends the process (null: none). The text
// is copied.
void set_signal_cleanup(const char* path);
