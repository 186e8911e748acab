// What every program does on a signal: the files it made for itself go,
// and a write that cannot be made is an error it reports.
//
// install_cleanup_signals(): SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM,
// SIGUSR1, SIGUSR2 and SIGXCPU remove every file recorded in
// program_files() (the temporary beside an output, the copy of a piped
// graph), then end the process with the signal's own default action, so
// that the shell sees 128 + its number. SIGPIPE and SIGXFSZ are ignored:
// a write to a pipe whose reader has gone, or beyond the file size limit,
// then fails (EPIPE, EFBIG) and the program reports a write error. A
// signal that is ignored when the program starts (nohup, a background job
// of a shell without job control) stays ignored.
//
// mwc and mwc-exact also stop gracefully: after arm_stop_signals(), the
// first SIGINT or SIGTERM only asks the search to stop (Stop_signals); the
// run finishes as at the time limit and exits with 128 + the signal's
// number. Before that (while the graph loads), and for a second signal,
// the process ends at once as above.
#pragma once

#include <atomic>

#include "io/temp_files.h"

struct Stop_signals {
  std::atomic<int> caught{0};           // number of the first signal after arm, 0 before
  std::atomic<bool> requested{false};   // set with it, for searches that poll a flag
};

// The files that the handlers remove; one for the process.
Temp_files& program_files();
// Installs the handlers that remove the files.
void install_cleanup_signals();
// The same, and returns the stop requests (one such object per process).
Stop_signals& install_stop_signals();
// From now on the first SIGINT or SIGTERM asks to stop instead of ending
// the process.
void arm_stop_signals();
