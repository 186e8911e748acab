// A whole run of the solver, as the entry point performs it.
#pragma once

#include <cstdint>

// Runs the solver on argv with the given try limit; returns the exit status.
int run_main(int argc, const char* const* argv, int64_t try_limit);

// Empties every subsystem's process-wide state, as at program start.
void reset_all_state();
