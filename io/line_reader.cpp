// Line reader: files read through zlib (which passes plain files through),
// a buffer that grows for a line longer than itself.
#include "io/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {
constexpr size_t kBufferBytes = size_t(1) << 22;
}

void Line_reader::fail(uint64_t line, std::string message) {
  if (failed_) return;
  failed_ = true;
  eof_ = true;
  error_ = Input_error{name_, line, std::move(message)};
}

bool Line_reader::open(const std::string& path) {
  close();
  name_ = path == "-" ? "<stdin>" : path;
  pos_ = len_ = scanned_ = 0;
  eof_ = bom_checked_ = failed_ = false;
  line_ = 0;
  error_ = Input_error();
  // zlib closes the descriptor it is given: standard input is handed a copy.
  const int fd = path == "-" ? dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail(0, std::string("cannot open: ") + std::strerror(errno));
    return false;
  }
  // a folder opens, but reading it fails
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail(0, std::string("cannot open: ") + std::strerror(EISDIR));
    return false;
  }
  file_ = gzdopen(fd, "rb");
  if (!file_) {
    ::close(fd);
    fail(0, "cannot open: out of memory");
    return false;
  }
  // zlib's own input buffer; the default 8 KiB costs a system call per 8 KiB
  gzbuffer(file_, 1u << 18);
  if (buf_.size() < kBufferBytes) buf_.assign(kBufferBytes, 0);
  return true;
}

void Line_reader::close() {
  if (file_) gzclose_r(file_);
  file_ = nullptr;
}

size_t Line_reader::read(char* to, size_t n) {
  if (!file_) return 0;
  const unsigned ask = unsigned(n < size_t(INT_MAX) ? n : size_t(INT_MAX));
  errno = 0;
  const int got = gzread(file_, to, ask);
  int code = Z_OK;
  const char* what = gzerror(file_, &code);
  if (got > 0) return size_t(got);
  if (code == Z_ERRNO || (got < 0 && code == Z_OK)) {
    fail(line_ + 1, std::string("read error: ") + std::strerror(errno ? errno : EIO));
  } else if (code == Z_BUF_ERROR) {
    fail(0, "gzip data cut short (the file ends inside the stream)");
  } else if (code != Z_OK) {
    // zlib's message starts with its own name for the file, "<fd:N>: "
    const char* colon = std::strstr(what, ": ");
    if (what[0] == '<' && colon) what = colon + 2;
    fail(0, std::string("corrupt gzip data: ") + what);
  }
  return 0;
}

bool Line_reader::next(const char*& begin, const char*& end) {
  if (failed_) return false;
  for (;;) {
    char* base = buf_.data();
    const void* nl = len_ > pos_ + scanned_ ? std::memchr(base + pos_ + scanned_, '\n', len_ - pos_ - scanned_)
                                           : nullptr;
    size_t stop;
    if (nl) {
      stop = size_t(static_cast<const char*>(nl) - base);
    } else if (eof_) {
      if (failed_ || pos_ == len_) return false;
      stop = len_;
    } else {
      // Keep the partial line, move it to the front and read more.
      const size_t rest = len_ - pos_;
      if (pos_ > 0) std::memmove(base, base + pos_, rest);
      pos_ = 0;
      len_ = rest;
      scanned_ = rest;
      if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
      const size_t got = read(buf_.data() + len_, buf_.size() - len_);
      if (failed_) return false;
      if (got == 0) eof_ = true;
      len_ += got;
      if (!bom_checked_ && (len_ >= 3 || eof_)) {
        bom_checked_ = true;
        if (len_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) {
          pos_ = 3;
          scanned_ = 0;
        }
      }
      continue;
    }
    begin = base + pos_;
    end = base + stop;
    if (end != begin && end[-1] == '\r') --end;
    pos_ = stop < len_ ? stop + 1 : len_;
    scanned_ = 0;
    ++line_;
    return true;
  }
}
