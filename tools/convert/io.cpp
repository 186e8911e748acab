// Line reading and token quoting for mwc-convert.
#include "io.hpp"

#include <cerrno>
#include <cstring>

namespace mwc_convert {

void fail(const std::string& file, uint64_t line, const std::string& message) {
  throw Input_error{file, line, message};
}

Line_reader::Line_reader(const std::string& path) : name_(path), buf_(size_t(1) << 22) {
  if (path == "-") {
    name_ = "<stdin>";
    file_ = stdin;
  } else {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) mwc_convert::fail(path, 0, std::string("cannot open: ") + std::strerror(errno));
    close_ = true;
  }
}

Line_reader::~Line_reader() {
  if (close_) std::fclose(file_);
}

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
      scanned_ = rest;
      if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
      size_t got = std::fread(buf_.data() + len_, 1, buf_.size() - len_, file_);
      if (got == 0) {
        if (std::ferror(file_)) mwc_convert::fail(name_, line_ + 1, "read error");
        eof_ = true;
      }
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

std::string quote(const char* b, const char* e) {
  std::string s;
  for (const char* q = b; q != e && s.size() < 40; ++q) {
    unsigned char c = static_cast<unsigned char>(*q);
    s += (c >= 0x20 && c < 0x7f) ? char(c) : '?';
  }
  if (e - b > 40) s += "...";
  return "'" + s + "'";
}

}  // namespace mwc_convert
