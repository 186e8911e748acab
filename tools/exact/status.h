// Status line of mwc-exact on a terminal (see status.cpp).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "exact/exact.h"
#include "stream/source.h"

namespace mwc_exact_tool {

class Status_line {
 public:
  // Shows nothing unless standard error is a terminal.
  Status_line();
  ~Status_line();
  // What the line says until the search starts.
  void phase(const std::string& text);
  // From now on the line shows the search's live figures.
  void follow(const exact::Progress* progress);
  // Until they are over, the line shows the passes over the file.
  void follow_passes(const stream::Pass_progress* passes);
  // Erases the line and stops redrawing it.
  void close();

 private:
  void loop();
  bool enabled_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;
  bool shown_ = false;
  std::string text_;
  const exact::Progress* progress_ = nullptr;
  const stream::Pass_progress* passes_ = nullptr;
  std::thread thread_;
};

}  // namespace mwc_exact_tool
