// Line reader: files read through zlib (which passes plain files through)
// into a buffer of fixed size; a line longer than the buffer goes out in
// pieces cut after a blank.
#include "io/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>

void Line_reader::fail(uint64_t line, std::string message) {
  if (failed_) return;
  failed_ = true;
  eof_ = true;
  more_ = false;
  error_ = Input_error{name_, line, std::move(message)};
}

bool Line_reader::open(const std::string& path, Read_interrupt interrupt) {
  close();
  name_ = path == "-" ? "<stdin>" : path;
  interrupt_ = interrupt;
  pos_ = len_ = scanned_ = 0;
  nul_ = SIZE_MAX;
  eof_ = bom_checked_ = failed_ = more_ = cut_ = false;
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
  if (!buf_) buf_.reset(new char[kWindowBytes]);
  return true;
}

void Line_reader::close() {
  if (file_) gzclose_r(file_);
  file_ = nullptr;
}

size_t Line_reader::read(char* to, size_t n) {
  if (!file_) return 0;
  if (interrupt_.asked()) {
    fail(0, "interrupted");
    return 0;
  }
  const unsigned ask = unsigned(n < size_t(INT_MAX) ? n : size_t(INT_MAX));
  errno = 0;
  const int got = gzread(file_, to, ask);
  const int error = errno;
  int code = Z_OK;
  const char* what = gzerror(file_, &code);
  if (got > 0) return size_t(got);
  if (error == EINTR && interrupt_.asked()) {
    fail(0, "interrupted");
  } else if (code == Z_ERRNO || (got < 0 && code == Z_OK)) {
    fail(line_ + 1, std::string("read error: ") + std::strerror(error ? error : EIO));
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

bool Line_reader::take(const char*& begin, const char*& end) {
  for (;;) {
    char* base = buf_.get();
    const void* nl = len_ > pos_ + scanned_ ? std::memchr(base + pos_ + scanned_, '\n', len_ - pos_ - scanned_)
                                           : nullptr;
    size_t stop, resume;
    bool ends = true;
    if (nl) {
      stop = size_t(static_cast<const char*>(nl) - base);
      resume = stop + 1;
    } else if (eof_) {
      if (failed_ || (pos_ == len_ && !more_)) return false;
      stop = resume = len_;
    } else if (pos_ > 0 || len_ < kWindowBytes) {
      // Keep the partial line, move it to the front and read more.
      const size_t rest = len_ - pos_;
      if (pos_ > 0) std::memmove(base, base + pos_, rest);
      if (nul_ != SIZE_MAX) nul_ -= pos_;
      pos_ = 0;
      len_ = rest;
      scanned_ = rest;
      const size_t got = read(base + len_, kWindowBytes - len_);
      if (failed_) return false;
      if (got == 0) eof_ = true;
      if (nul_ == SIZE_MAX && got > 0) {
        const void* zero = std::memchr(base + len_, 0, got);
        if (zero) nul_ = size_t(static_cast<const char*>(zero) - base);
      }
      len_ += got;
      if (!bom_checked_ && (len_ >= 3 || eof_)) {
        bom_checked_ = true;
        if (len_ >= 3 && std::memcmp(base, "\xEF\xBB\xBF", 3) == 0) {
          pos_ = 3;
          scanned_ = 0;
        }
      }
      continue;
    } else {
      // The window is full and holds no line break: hand out a piece up to
      // its last blank, or all of it when it has none.
      size_t at = len_;
      while (at > 0 && !is_blank(base[at - 1])) --at;
      stop = resume = at > 0 ? at : len_;
      ends = false;
      cut_ = at == 0;
    }
    if (nul_ < stop) {
      fail(line_, "NUL byte in the file (a text file has none)");
      return false;
    }
    begin = base + pos_;
    end = base + stop;
    if (ends) {
      if (end != begin && end[-1] == '\r') --end;
      cut_ = false;
    }
    more_ = !ends;
    pos_ = resume;
    scanned_ = ends ? 0 : len_ - resume;
    return true;
  }
}

bool Line_reader::next(const char*& begin, const char*& end) {
  if (failed_) return false;
  // the rest of a long line nobody asked for
  while (more_)
    if (!take(begin, end)) return false;
  ++line_;
  if (take(begin, end)) return true;
  if (!failed_) --line_;
  return false;
}

bool Line_reader::next_piece(const char*& begin, const char*& end) {
  if (failed_ || !more_) return false;
  return take(begin, end);
}
