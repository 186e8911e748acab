// Status line on a terminal: when standard error is a terminal, one line
// there is rewritten in place while the graph loads and while the search
// runs, and erased before anything else is written. Otherwise it does
// nothing at all: no output, and no reading of any clock.
#pragma once

#include <cstdint>

struct Solver;

class Progress {
 public:
  Progress();  // enabled when standard error is a terminal
  bool enabled() const { return enabled_; }
  // Erases the status line, if one is shown.
  void clear();
  // Callbacks for the loader and for the search, with the Progress as context.
  static void on_load(void* self, uint64_t bytes_read, uint64_t file_size);
  static void on_try(void* self, const Solver& solver);

 private:
  bool due();  // true at most four times a second
  void draw(const char* text);

  bool enabled_ = false;
  bool shown_ = false;
  double last_draw_ = 0;  // wall-clock seconds of the last drawing
};
