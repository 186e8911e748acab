// The files a program makes for itself and must not leave behind (the
// temporary beside an output, the copy of a graph read from a pipe), kept
// where a signal handler can remove them.
//
// A Temp_files object records the path of each such file in fixed storage
// from before the file exists until it has been renamed into place or
// removed: create(), rename_into() and remove() block the signals of the
// calling thread while they change the file and its record together. In a
// handler, remove_all() unlinks every recorded file; it reads only that
// storage and calls only unlink, which is safe in a signal handler.
//
// The object itself holds no process-wide state: a program keeps one for
// the process where its handlers see it (driver/signals.h) and hands it to
// what makes files. Signals taken by another thread while one of the three
// calls runs are not covered; the programs make and finish their files
// while no other thread of theirs runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

class Temp_files {
 public:
  static constexpr int kSlots = 8;
  static constexpr size_t kPathBytes = 4096;  // the system's longest path, with its end

  Temp_files() = default;
  Temp_files(const Temp_files&) = delete;
  Temp_files& operator=(const Temp_files&) = delete;

  // mkstemp() on `pattern` (which ends in XXXXXX and receives the name),
  // the new file recorded. The descriptor, or -1 with errno set
  // (ENAMETOOLONG for a path too long to record, EMFILE when every record
  // is taken).
  int create(std::string& pattern);
  // rename() of a recorded file onto `target`; the record goes once the
  // file no longer has its name. 0, or -1 with errno set.
  int rename_into(const std::string& path, const std::string& target);
  // unlink() of a recorded file and its record. 0, or -1 with errno set.
  int remove(const std::string& path);

  // For a signal handler: unlinks every recorded file.
  void remove_all() const noexcept;

 private:
  struct Slot {
    std::atomic<bool> used{false};
    char path[kPathBytes] = {};
  };
  static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the records");
  int find(const std::string& path) const;
  Slot slots_[kSlots];
};
