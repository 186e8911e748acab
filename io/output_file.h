// Output files that are never lost or left half written, and the buffered
// writer every program writes them with.
//
// A regular output file (or a path that does not exist yet) is written to a
// temporary file beside it, which replaces the target by rename() only once
// everything has been written, flushed and closed without error; on any
// failure the temporary goes and the target is left exactly as it was. An
// output that is not a regular file (a device, a FIFO, standard output) is
// written directly and never removed. An output that is one of the program's
// inputs (the same file by device and inode, whatever the path) is refused
// before anything is written. Every write is checked, and the reason of the
// first failure is kept for the message.
//
// Nothing here prints: errors come back as one line of text, and the
// programs add their name and choose the exit status. A program that
// removes its files on a signal gives each Output_file its Temp_files,
// which then records the temporary while it exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "io/temp_files.h"

enum class Output_failure { none, same_as_input, cannot_open, cannot_write };

class Output_file {
 public:
  Output_file() = default;
  // The temporary, while it exists, is recorded in `temps` (null: nowhere).
  explicit Output_file(Temp_files* temps) : temps_(temps) {}
  ~Output_file() { discard(); }
  Output_file(const Output_file&) = delete;
  Output_file& operator=(const Output_file&) = delete;

  // Opens `path` for writing; "-" is standard output. Each of `inputs` ("-"
  // for standard input) that is the same regular file as the output refuses
  // it. False with `error` set ("output OUT is the same file as input IN",
  // "cannot create OUT: REASON", or for a closed standard output
  // "write error: REASON").
  bool open(const std::string& path, const std::vector<std::string>& inputs, std::string& error);

  // Writes n bytes; false once any write to this file has failed (the bytes
  // after a failure are dropped).
  bool write(const char* data, size_t n);

  // Hands what the C library holds to the system now (for a line that must
  // show before a long step); false once any write has failed.
  bool flush();

  // Flushes and closes, each step checked, then renames the temporary over
  // the target. False with `error` set ("cannot write OUT: REASON", for
  // standard output "write error: REASON"); then nothing of the target has
  // changed (for a regular file) and the temporary is gone.
  bool commit(std::string& error);

  // Gives up the output: closes it and removes the temporary, if any; the
  // target is left as it was. Also done on destruction without commit().
  void discard();

  // For writes at offsets (pwrite), from several threads at once when their
  // ranges are disjoint: the file's descriptor, with what the C library
  // holds handed to the system first; -1 when nothing is open or a write
  // has failed. A failure of such a write is told with record_write_error
  // (its errno), after which commit() fails with that reason.
  int descriptor();
  void record_write_error(int err);

  // The path as given, or "standard output".
  const std::string& name() const { return name_; }
  bool is_stdout() const { return kind_ == Kind::standard_output; }
  // No write has failed so far.
  bool ok() const { return errno_ == 0; }
  // What went wrong in the last open() or commit() that failed.
  Output_failure failure() const { return failure_; }

 private:
  enum class Kind { none, standard_output, direct, replace };
  bool fail(Output_failure what, std::string message, std::string& error);
  std::string write_error() const;
  void remove_temp();

  Kind kind_ = Kind::none;
  Temp_files* temps_ = nullptr;
  std::string name_;
  std::string target_;  // what the temporary is renamed to
  std::string temp_;    // the temporary, while it exists
  std::FILE* file_ = nullptr;
  int errno_ = 0;  // reason of the first failed write, 0 when none failed
  Output_failure failure_ = Output_failure::none;
};

// The check open() makes first, for a program that wants to refuse an
// output before it reads its inputs: false with `error` set when `path`
// ("-": standard output) is the same regular file as one of `inputs`.
bool output_is_not_an_input(const std::string& path, const std::vector<std::string>& inputs,
                            std::string& error);

// Buffered text output to an Output_file, with hand-made integer formatting
// (no locale, no stream state). flush() hands the buffer to the file; the
// file's commit() reports any failure.
class Writer {
 public:
  explicit Writer(Output_file& out, size_t buffer_bytes = size_t(1) << 22);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void put(char c) {
    if (len_ == buf_.size()) drain();
    buf_[len_++] = c;
  }
  void put(std::string_view s);
  void put(const char* s) { put(std::string_view(s)); }
  void put_u64(uint64_t v) {
    if (buf_.size() - len_ < 20) drain();
    len_ += format_u64(v, buf_.data() + len_);
  }
  void put_i64(int64_t v) {
    if (v < 0) {
      put('-');
      put_u64(uint64_t(0) - uint64_t(v));
    } else {
      put_u64(uint64_t(v));
    }
  }
  // Hands everything buffered to the file; false once a write has failed.
  bool flush();

 private:
  void drain();
  // Writes v in decimal at `to` (room for 20 bytes); returns the length.
  static size_t format_u64(uint64_t v, char* to);

  Output_file& out_;
  std::vector<char> buf_;
  size_t len_ = 0;
};
