// Status line on a terminal: when standard error is a terminal, one line
// there is rewritten in place while the graph loads and while the search
// runs, and erased before anything else is written. Otherwise it does
// nothing at all: no output, and no reading of any clock.
#pragma once

#include <cstdint>

struct Progress {
  bool enabled = false;
  bool shown = false;
  double last_draw = 0;        // wall-clock seconds of the last drawing
};

extern Progress progress;

// Turns the status line on when standard error is a terminal.
void progress_start();
// Erases the status line, if one is shown.
void progress_clear();
// Called once per try of the search when enabled.
void progress_try(int64_t tries);
