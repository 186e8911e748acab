// Line reading and token quoting for mwc-convert.
#include "io.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace mwc_convert {

// Delivers the lines of a plain or gzip-compressed input one at a time and throws every failure as
// an Input_error. The constructor opens the zlib stream, next() finds line ends in a growing
// buffer, and read() refills that buffer when no line end is left in it. The position, scan offset
// and line count carry over between calls, so lines come strictly in order.
void fail(const std::string& file, uint64_t line, const std::string& message) {
  throw Input_error{file, line, message};
}

Line_reader::Line_reader(const std::string& path) : name_(path), buf_(size_t(1) << 22) {
  if (path == "-") name_ = "<stdin>";
  // zlib closes the descriptor it is given: standard input is handed a copy.
  const int fd = path == "-" ? dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) mwc_convert::fail(name_, 0, std::string("cannot open: ") + std::strerror(errno));
  file_ = gzdopen(fd, "rb");
  if (!file_) {
    ::close(fd);
    mwc_convert::fail(name_, 0, "cannot open: out of memory");
  }
  // zlib's own input buffer; the default 8 KiB costs a system call per 8 KiB
  gzbuffer(file_, 1u << 18);
}

// A constructor that throws never gets here, so file_ is non-null; closing it also closes the
// descriptor.
Line_reader::~Line_reader() { gzclose_r(file_); }

size_t Line_reader::read(char* to, size_t n) {
  const unsigned ask = unsigned(n < size_t(INT_MAX) ? n : size_t(INT_MAX));
  // Cleared so that a stale errno is not reported; if it stays 0, EIO stands in.
  errno = 0;
  const int got = gzread(file_, to, ask);
  int code = Z_OK;
  const char* what = gzerror(file_, &code);
  // Bytes that did arrive are handed out before any error is considered.
  if (got > 0) return size_t(got);
  if (code == Z_ERRNO || (got < 0 && code == Z_OK))
    mwc_convert::fail(name_, line_ + 1, std::string("read error: ") + std::strerror(errno ? errno : EIO));
  if (code == Z_BUF_ERROR) mwc_convert::fail(name_, 0, "gzip data cut short (the file ends inside the stream)");
  if (code != Z_OK) {
    // zlib's message starts with its own name for the file, "<fd:N>: "
    const char* colon = std::strstr(what, ": ");
    if (what[0] == '<' && colon) what = colon + 2;
    mwc_convert::fail(name_, 0, std::string("corrupt gzip data: ") + what);
  }
  return 0;
}

// The range points into buf_, so it holds only until the next call, which may move or reallocate
// the bytes.
bool Line_reader::next(const char*& begin, const char*& end) {
  for (;;) {
    char* base = buf_.data();
    const void* nl = std::memchr(base + pos_ + scanned_, '\n', len_ - pos_ - scanned_);
    size_t stop;
    if (nl) {
      stop = size_t(static_cast<const char*>(nl) - base);
    } else if (eof_) {
      if (pos_ == len_) return false;
      stop = len_;
    } else {
      // Keep the partial line, move it to the front and read more.
      size_t rest = len_ - pos_;
      if (pos_ > 0) std::memmove(base, base + pos_, rest);
      pos_ = 0;
      len_ = rest;
      // These bytes hold no line break: after a 10-byte partial line the next search starts at
      // byte 10.
      scanned_ = rest;
      // Guarantees room for at least one byte, so a read of 0 means the end.
      if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
      size_t got = read(buf_.data() + len_, buf_.size() - len_);
      if (got == 0) eof_ = true;
      len_ += got;
      // A short read can split the three-byte UTF-8 mark, hence the wait.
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

std::string quote(const char* b, const char* e) {
  std::string s;
  for (const char* q = b; q != e && s.size() < 40; ++q) {
    unsigned char c = static_cast<unsigned char>(*q);
    s += (c >= 0x20 && c < 0x7f) ? char(c) : '?';
  }
  // Exactly 40 bytes are shown whole; 41 give 40 and the dots.
  if (e - b > 40) s += "...";
  return "'" + s + "'";
}

}  // namespace mwc_convert
