// The clock a search runs against: processor time of the process (what the
// single-threaded solver counts), of the calling thread, or wall time.
//
// Reading a processor-time clock is a system call (for the process clock
// one that sums over all its threads), which costs a good part of a short
// try. past() answers "more than this many seconds?" without it while a
// wall-clock reading proves the answer no: the processor time of the calling
// thread grows at most as fast as wall time, and that of the process at most
// as fast as wall time times the processors it can run on. The answer is
// the one a reading would give; only readings that could say yes are made.
#pragma once

#include <time.h>

#include <chrono>
#include <ctime>
#include <thread>

class Clock {
 public:
  enum Kind { process_time, thread_time, wall_time };
  explicit Clock(Kind kind = process_time) : kind_(kind) {
    if (kind_ == process_time) {
      // twice the processors, for a margin
      const unsigned cpus = std::thread::hardware_concurrency();
      rate_ = cpus == 0 ? 0 : 2.0 * double(cpus);  // 0: unknown, always read
    }
  }

  void start() { start_ = read(); }
  // Seconds since start().
  double seconds() { return elapsed(start_, read()); }
  // seconds() > limit.
  bool past(double limit) {
    if (kind_ != wall_time && rate_ > 0) {
      // the most the clock can show now, in microseconds: the last reading,
      // one tick it may have been short of the next, and the wall time
      // since then at the highest rate, with a margin for rounding
      const double most = read_at_ + 1 + (wall_now() - wall_at_) * rate_ + 1000;
      if (elapsed(start_, most) <= limit) return false;
    }
    return seconds() > limit;
  }
  Kind kind() const { return kind_; }

 private:
  static double wall_now() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  // microseconds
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
    return wall_now();
  }
  // a reading, noted with the wall time just before it
  double read() {
    if (kind_ == wall_time) return now();
    wall_at_ = wall_now();
    read_at_ = now();
    return read_at_;
  }
  static double elapsed(double from, double to) { return (to - from) / 1000000.0; }

  Kind kind_;
  double start_ = 0;
  double rate_ = 1;       // processor seconds per wall second at most
  double read_at_ = 0;    // the last reading
  double wall_at_ = 0;    // wall time just before it
};
