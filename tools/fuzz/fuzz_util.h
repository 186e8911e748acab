// Helpers shared by the fuzz targets: the scratch file that carries an input
// to the readers that take a path, a stream buffer that swallows output, and
// a check that stops the process with a message when an expectation fails.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <streambuf>
#include <string>

namespace fuzz {

// One file per process (libFuzzer's workers are processes), in memory when
// /dev/shm exists. Removed at exit.
inline const std::string& scratch_path() {
  static const std::string path = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string p = std::string(dir) + "/mwc-fuzz-" + std::to_string(getpid()) + ".txt";
    static std::string removed_at_exit;
    removed_at_exit = p;
    std::atexit([] { unlink(removed_at_exit.c_str()); });
    return p;
  }();
  return path;
}

inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// Writes the bytes to the scratch file and returns its path.
inline const std::string& write_scratch(const uint8_t* data, size_t size) {
  const std::string& path = scratch_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  check(f != nullptr, "cannot create the scratch file");
  check(size == 0 || std::fwrite(data, 1, size, f) == size, "cannot write the scratch file");
  std::fclose(f);
  return path;
}

// Accepts and drops everything, leaving the stream in a good state.
class Null_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Reads bytes off the front of the input; past its end every read gives 0.
struct Byte_source {
  const uint8_t* data;
  size_t size;

  uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  int64_t raw64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return int64_t(v);
  }
};

// True when the text holds exactly one line: not empty, no line break.
inline bool one_line(const std::string& s) { return !s.empty() && s.find('\n') == std::string::npos; }

}  // namespace fuzz
