// The clock a search runs against: processor time of the process (what the
// single-threaded solver counts), of the calling thread, or wall time.
#pragma once

#include <time.h>

#include <chrono>
#include <ctime>

class Clock {
 public:
  enum Kind { process_time, thread_time, wall_time };
  explicit Clock(Kind kind = process_time) : kind_(kind) {}

  void start() { start_ = now(); }
  // Seconds since start().
  double seconds() const { return elapsed(start_, now()); }
  Kind kind() const { return kind_; }

 private:
  double now() const {
    switch (kind_) {
      case process_time:
        return double(std::clock());  // ticks of a microsecond
      case thread_time: {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
      }
      case wall_time:
        break;
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  static double elapsed(double from, double to) { return (to - from) / 1000000.0; }

  Kind kind_;
  double start_ = 0;
};
