// A question the file readers ask between two reads of a file: stop here?
// For callers that must answer signals during a long read (a pipe that
// never closes, /dev/zero), for example the Python package on Ctrl-C.
#pragma once

// Asked between two reads of the file (every few MiB, and when a read is
// interrupted by a signal): true stops the reading with the fault
// "interrupted".
struct Read_interrupt {
  bool (*interrupted)(void* context) = nullptr;
  void* context = nullptr;
  bool asked() const { return interrupted != nullptr && interrupted(context); }
};
