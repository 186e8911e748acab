// A whole run of the solver, as the entry point performs it.
#pragma once

#include <atomic>
#include <cstdint>

#include "solver/config.h"

// Runs the solver on argv; the arguments set seed, time limit and sample
// counts in a copy of `base`, which gives every other setting. Returns the
// exit status: 0 done, 1 the file cannot be opened or is malformed or
// standard output failed, 2 bad command line, 3 the clique failed its check
// or could not be checked, 128 + N when signal N stopped the search (see
// signals.h). `stop`, when given, is set by that signal.
int run_main(int argc, const char* const* argv, const Config& base = Config(),
             const std::atomic<int>* stop = nullptr);
