/*
 * Decides whether the graph needs a temporary copy, creates it, and closes and removes it.
 * prepare() comes before loading, and close() before the check reads the copy, so that buffered
 * bytes have reached the file.
 */
#include "driver/input_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver/signals.h"
#include "io/numbers.h"

Input_copy::~Input_copy() {
  if (file_) std::fclose(file_);
  if (!path_.empty()) program_files().remove(path_);
}

bool Input_copy::prepare(const std::string& graph_path, std::string& error) {
  if (graph_path != "-") {
    // Directories also go without a copy; "-" skips this test and gets one.
    struct stat st;
    // a file that cannot be opened, or a regular one, is left to the loader
    if (stat(graph_path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
  }
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/mwc-input-XXXXXX";
  const int fd = program_files().create(name);
  if (fd < 0) {
    error = "cannot make a temporary copy of " + escaped_name(graph_path) + " in " +
            escaped_name(name.substr(0, name.size() - 17)) +
            ": " + std::strerror(errno);
    return false;
  }
  // Recorded before fdopen, so the destructor removes the file even if that fails.
  path_ = name;
  file_ = fdopen(fd, "w+b");
  if (!file_) {
    // The reason is taken before ::close, which may change errno.
    error = std::string("cannot make a temporary copy: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  return true;
}

bool Input_copy::close(std::string& error) {
  if (!file_) return true;
  const bool ok = std::fclose(file_) == 0;
  // fclose ends the stream even when it fails, so the destructor must not close it again.
  file_ = nullptr;
  if (!ok) error = std::strerror(errno);
  return ok;
}
