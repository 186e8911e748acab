// A graph file that cannot be read twice (standard input "-", a pipe, a
// FIFO, a process substitution) is copied to a temporary file while it
// loads, and the final check reads the copy. The copy is removed when the
// object goes, and by the signal handler when a signal ends the run
// (it is recorded in program_files(), driver/signals.h).
#pragma once

#include <cstdio>
#include <string>

class Input_copy {
 public:
  Input_copy() = default;
  Input_copy(const Input_copy&) = delete;
  Input_copy& operator=(const Input_copy&) = delete;
  ~Input_copy();

  // Makes the copy's file when `graph_path` needs one; false (with the
  // reason) when it cannot be made.
  bool prepare(const std::string& graph_path, std::string& error);
  // Where the loader writes the copy; null when no copy is made.
  std::FILE* file() const { return file_; }
  // Closes the copy; false (with the reason) when its last bytes failed.
  bool close(std::string& error);
  // The file the check reads: the copy, or the graph file itself.
  const std::string& check_path(const std::string& graph_path) const {
    return path_.empty() ? graph_path : path_;
  }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};
