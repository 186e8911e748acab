// Token reader: buffered scanning of graph files.
#include "io/tokens.h"

#include "io/gzip_stream.h"
#include "io/numbers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {
inline bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

Token_reader::Token_reader(size_t buffer_bytes) : cap_(buffer_bytes) {
  buf_ = static_cast<char*>(std::malloc(cap_));
  if (!buf_) throw std::bad_alloc();
}

Token_reader::~Token_reader() {
  close();
  std::free(buf_);
}

bool Token_reader::open(const std::string& path) {
  close();
  if (path == "-") {
    file_ = stdin;
    own_file_ = false;
  } else {
    file_ = std::fopen(path.c_str(), "rb");
    own_file_ = true;
  }
  if (!file_) return false;
  struct stat st;
  size_ = 0;
  if (fstat(fileno(file_), &st) == 0) {
    // a folder opens, but reading it fails as if it were empty
    if (S_ISDIR(st.st_mode)) {
      close();
      errno = EISDIR;
      return false;
    }
    if (S_ISREG(st.st_mode)) size_ = uint64_t(st.st_size);
  }
  pos_ = end_ = 0;
  consumed_ = 0;
  line_ = 1;
  eof_ = false;
  bom_checked_ = false;
  copy_error_ = 0;
  read_error_.clear();
  // gzip data is told by its first two bytes (a pipe may hand out one at a time)
  head_len_ = head_pos_ = 0;
  errno = 0;
  for (size_t got; head_len_ < 2 && (got = std::fread(head_ + head_len_, 1, 2 - head_len_, file_)) > 0;)
    head_len_ += got;
  // 0x89 'M' begins the magic number of a binary graph file (graph/binary_file.h):
  // its 8 bytes, for the graph reader to tell
  if (head_len_ == 2 && head_[0] == 0x89 && head_[1] == 'M')
    for (size_t got; head_len_ < 8 && (got = std::fread(head_ + head_len_, 1, 8 - head_len_, file_)) > 0;)
      head_len_ += got;
  if (head_len_ < 8 && std::ferror(file_)) {
    read_error_ = std::string("read error: ") + std::strerror(errno ? errno : EIO);
    eof_ = true;
  } else if (head_len_ == 2 && head_[0] == 0x1f && head_[1] == 0x8b) {
    gzip_ = new Gzip_stream(file_, head_, head_len_);
    head_len_ = 0;
    size_ = 0;  // the size of the text is not known
    if (!gzip_->error().empty()) {
      read_error_ = gzip_->error();
      eof_ = true;
    }
  }
  return true;
}

void Token_reader::close() {
  delete gzip_;
  gzip_ = nullptr;
  if (file_ && own_file_) std::fclose(file_);
  file_ = nullptr;
}

size_t Token_reader::read_some(char* to, size_t n) {
  if (gzip_) {
    const size_t got = gzip_->read(to, n);
    if (got == 0 && read_error_.empty()) read_error_ = gzip_->error();
    return got;
  }
  size_t got = 0;
  while (head_pos_ < head_len_ && got < n) to[got++] = char(head_[head_pos_++]);
  if (got == n) return got;
  errno = 0;
  got += std::fread(to + got, 1, n - got, file_);
  if (got == 0 && std::ferror(file_) && read_error_.empty())
    read_error_ = std::string("read error: ") + std::strerror(errno ? errno : EIO);
  return got;
}

void Token_reader::copy_out(const char* p, size_t n) {
  if (!copy_ || copy_error_ || n == 0) return;
  errno = 0;
  if (std::fwrite(p, 1, n, copy_) != n) copy_error_ = errno ? errno : EIO;
}

void Token_reader::finish_copy() {
  if (!copy_) return;
  while (file_ && !eof_) {
    const size_t got = read_some(buf_, cap_);
    if (got == 0) break;
    copy_out(buf_, got);
  }
  pos_ = end_ = 0;
  eof_ = true;
  if (!copy_error_ && std::fflush(copy_) != 0) copy_error_ = errno ? errno : EIO;
}

bool Token_reader::refill() {
  if (eof_ || !file_) return false;
  if (pos_ > 0) {
    std::memmove(buf_, buf_ + pos_, end_ - pos_);
    consumed_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == cap_) return false;  // caller handles an over-long token
  if (interrupt_.asked()) {
    if (read_error_.empty()) read_error_ = "interrupted";
    eof_ = true;
    return false;
  }
  size_t got = read_some(buf_ + end_, cap_ - end_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  copy_out(buf_ + end_, got);
  end_ += got;
  if (!bom_checked_) {
    // A UTF-8 byte order mark is skipped (the copy keeps it, and is read
    // the same way again). A pipe may hand out fewer than 3 bytes at first.
    bom_checked_ = true;
    while (end_ < 3 && (got = read_some(buf_ + end_, cap_ - end_)) > 0) {
      copy_out(buf_ + end_, got);
      end_ += got;
    }
    if (end_ >= 3 && static_cast<unsigned char>(buf_[0]) == 0xEF &&
        static_cast<unsigned char>(buf_[1]) == 0xBB && static_cast<unsigned char>(buf_[2]) == 0xBF)
      pos_ = 3;
  }
  return true;
}

bool Token_reader::next_impl(Token& t, bool stop_at_newline) {
  for (;;) {
    while (pos_ < end_) {
      const char c = buf_[pos_];
      if (!is_space(c)) goto token;
      if (c == '\n') {
        if (stop_at_newline) return false;
        ++line_;
      }
      ++pos_;
    }
    if (!refill()) return false;
  }
token:
  t.line = line_;
  t.truncated = false;
  size_t start = pos_;
  for (;;) {
    while (pos_ < end_ && !is_space(buf_[pos_])) ++pos_;
    if (pos_ < end_ || eof_) break;
    // The token may go on past the buffer: refill moves it to the front.
    const size_t len = pos_ - start;
    pos_ = start;
    const bool more = refill();
    start = 0;
    pos_ = len;
    if (more) continue;
    if (eof_) break;  // the file ends inside the token
    // One token fills the whole buffer: keep its beginning, skip the rest.
    // The "..." marks the cut, so the beginning of a long run of digits is
    // not taken for the number.
    overlong_.assign(buf_, cap_ < 64 ? cap_ : 64);
    overlong_ += "...";
    pos_ = end_;
    for (;;) {
      while (pos_ < end_ && !is_space(buf_[pos_])) ++pos_;
      if (pos_ < end_ || !refill()) break;
    }
    t.text = overlong_;
    t.truncated = true;
    return true;
  }
  t.text = std::string_view(buf_ + start, pos_ - start);
  return true;
}

int Token_reader::next_int(Token& t, int64_t& value) {
  // skip white space as next() does
  for (;;) {
    while (pos_ < end_ && is_space(buf_[pos_])) {
      if (buf_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ < end_ || !refill()) break;
  }
  if (pos_ == end_) return 0;
  // Fast path: at most 18 digits (no overflow possible) followed by white
  // space inside the buffer.
  const char* p = buf_ + pos_;
  const char* const end = buf_ + end_;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* const digits = p;
  uint64_t x = 0;
  while (p < end && p - digits < 19 && unsigned(*p - '0') <= 9) x = x * 10 + unsigned(*p++ - '0');
  if (p > digits && p - digits <= 18 && p < end && is_space(*p)) {
    t.text = std::string_view(buf_ + pos_, size_t(p - (buf_ + pos_)));
    t.line = line_;
    t.truncated = false;
    pos_ = size_t(p - buf_);
    value = negative ? -int64_t(x) : int64_t(x);
    return 1;
  }
  if (!next(t)) return 0;
  return parse_int64(t.text, value) ? 1 : 2;
}

namespace {
// Reads [sign] digits at p; false unless 1..18 digits end at white space or
// at the end of the file.
inline bool fast_number(const char*& p, const char* end, bool at_eof, int64_t& out) {
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* const digits = p;
  uint64_t x = 0;
  while (p < end && unsigned(*p - '0') <= 9) x = x * 10 + unsigned(*p++ - '0');
  if (p == digits || p - digits > 18) return false;
  if (p < end ? !is_space(*p) : !at_eof) return false;
  out = negative ? -int64_t(x) : int64_t(x);
  return true;
}
}  // namespace

bool Token_reader::next_simple_group(char& tag, int64_t& a, int64_t& b, uint64_t& line) {
  for (;;) {
    while (pos_ < end_ && is_space(buf_[pos_])) {
      if (buf_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ < end_ || !refill()) break;
  }
  if (end_ - pos_ < 128 && !eof_) refill();  // a whole group in the buffer, if the file has one
  const char* p = buf_ + pos_;
  const char* const end = buf_ + end_;
  uint64_t lines = 0;
  auto skip_space = [&] {
    while (p < end && is_space(*p)) lines += *p++ == '\n';
    return p < end;
  };
  if (p + 1 >= end || !is_space(p[1])) return false;
  const char t = *p;
  p += 1;
  if (!skip_space()) return false;
  int64_t x, y;
  if (!fast_number(p, end, eof_, x)) return false;
  if (!skip_space()) return false;
  if (!fast_number(p, end, eof_, y)) return false;
  tag = t;
  a = x;
  b = y;
  line = line_;
  line_ += lines;
  pos_ = size_t(p - buf_);
  return true;
}

void Token_reader::skip_line() {
  for (;;) {
    const void* nl = std::memchr(buf_ + pos_, '\n', end_ - pos_);
    if (nl) {
      pos_ = size_t(static_cast<const char*>(nl) - buf_) + 1;
      ++line_;
      return;
    }
    pos_ = end_;
    if (!refill()) return;
  }
}

bool Token_reader::at_end() {
  for (;;) {
    while (pos_ < end_) {
      if (!is_space(buf_[pos_])) return false;
      if (buf_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (!refill()) return true;
  }
}

int Token_reader::fd() const { return file_ && !gzip_ ? fileno(file_) : -1; }

bool Token_reader::seek(uint64_t offset, uint64_t line) {
  if (!file_ || copy_ || gzip_ || fseeko(file_, off_t(offset), SEEK_SET) != 0) return false;
  head_pos_ = head_len_;
  pos_ = end_ = 0;
  consumed_ = offset;
  line_ = line;
  eof_ = false;
  bom_checked_ = true;
  return true;
}
