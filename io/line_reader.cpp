// Line reader: plain files read as they are, gzip data decompressed
// (io/gzip_stream.h), into a buffer of fixed size; a line longer than the
// buffer goes out in pieces cut after a blank.
#include "io/line_reader.h"

#include "io/gzip_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

// The file through stdio; gzip data through Gzip_stream, which, unlike
// zlib's own gz* reader, never passes over what follows the last member.
struct Line_reader::Source {
  std::FILE* file = nullptr;
  Gzip_stream* gzip = nullptr;
  bool started = false;   // the first bytes have been looked at
  unsigned char head[8];  // the first bytes, read to tell gzip data (or given)
  size_t head_len = 0, head_pos = 0;

  ~Source() {
    delete gzip;
    if (file) std::fclose(file);
  }
};

void Line_reader::fail(uint64_t line, std::string message) {
  if (failed_) return;
  failed_ = true;
  eof_ = true;
  more_ = false;
  error_ = Input_error{name_, line, std::move(message)};
}

bool Line_reader::open(const std::string& path, Read_interrupt interrupt, const std::string& head) {
  if (!open(path, interrupt)) return false;
  source_->head_len = std::min(head.size(), sizeof source_->head);
  std::memcpy(source_->head, head.data(), source_->head_len);
  return true;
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
  // the source closes its stream: standard input is handed a copy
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
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    fail(0, "cannot open: out of memory");
    return false;
  }
  source_ = new Source;
  source_->file = file;
  if (!buf_) buf_.reset(new char[kWindowBytes]);
  return true;
}

void Line_reader::close() {
  delete source_;
  source_ = nullptr;
}

size_t Line_reader::read(char* to, size_t n) {
  if (!source_) return 0;
  Source& s = *source_;
  if (interrupt_.asked()) {
    fail(0, "interrupted");
    return 0;
  }
  if (!s.started) {
    // gzip data is told by its first two bytes (a pipe may hand out one at a time)
    s.started = true;
    errno = 0;
    for (size_t got; s.head_len < 2 && (got = std::fread(s.head + s.head_len, 1, 2 - s.head_len, s.file)) > 0;)
      s.head_len += got;
    if (s.head_len < 2 && std::ferror(s.file)) return read_failed(errno);
    if (s.head_len >= 2 && s.head[0] == 0x1f && s.head[1] == 0x8b) {
      s.gzip = new Gzip_stream(s.file, s.head, s.head_len);
      s.head_len = 0;
    }
  }
  if (s.gzip) {
    errno = 0;
    const size_t got = s.gzip->read(to, n);
    if (got > 0 || s.gzip->error().empty()) return got;
    if (errno == EINTR && interrupt_.asked()) {
      fail(0, "interrupted");
    } else if (s.gzip->error().compare(0, 11, "read error:") == 0) {
      fail(line_, s.gzip->error());
    } else {
      fail(0, s.gzip->error());
    }
    return 0;
  }
  size_t got = 0;
  while (s.head_pos < s.head_len && got < n) to[got++] = char(s.head[s.head_pos++]);
  if (got == n) return got;
  errno = 0;
  got += std::fread(to + got, 1, n - got, s.file);
  if (got == 0 && std::ferror(s.file)) return read_failed(errno);
  return got;
}

size_t Line_reader::read_failed(int error) {
  if (error == EINTR && interrupt_.asked()) {
    fail(0, "interrupted");
  } else {
    fail(line_, std::string("read error: ") + std::strerror(error ? error : EIO));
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
