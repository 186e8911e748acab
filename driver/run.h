// A whole run of the solver, as the entry point performs it.
#pragma once

#include <atomic>
#include <cstdint>

// Runs the solver on argv with the given try limit; returns the exit status:
// 0 done, 1 the file cannot be opened or is malformed or standard output
// failed, 2 bad command line, 3 the clique failed its check or could not be
// checked, 128 + N when signal N stopped the search (see signals.h). `stop`,
// when given, is set by that signal.
int run_main(int argc, const char* const* argv, int64_t try_limit, const std::atomic<int>* stop = nullptr);

// Empties every subsystem's process-wide state, as at program start.
void reset_all_state();
