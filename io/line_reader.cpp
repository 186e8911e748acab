// Line reader: plain files read as they are, gzip data decompressed
// (io/gzip_stream.h), into a buffer that grows for a line longer than
// itself.
#include "io/line_reader.h"

#include "io/gzip_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The file through stdio; gzip data through Gzip_stream, which, unlike
// zlib's own gz* reader, never passes over what follows the last member.
struct Line_reader::Source {
  std::FILE* file = nullptr;
  Gzip_stream* gzip = nullptr;
  unsigned char head[2];  // the first bytes, read to tell gzip data
  size_t head_len = 0, head_pos = 0;

  ~Source() {
    delete gzip;
    if (file) std::fclose(file);
  }
};

bool Line_reader::open(const std::string& path) {
  close();
  name_ = path == "-" ? "<stdin>" : path;
  pos_ = len_ = scanned_ = 0;
  eof_ = bom_checked_ = failed_ = false;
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
  Source& s = *source_;
  s.file = file;
  // gzip data is told by its first two bytes (a pipe may hand out one at a time)
  errno = 0;
  for (size_t got; s.head_len < 2 && (got = std::fread(s.head + s.head_len, 1, 2 - s.head_len, file)) > 0;)
    s.head_len += got;
  if (s.head_len < 2 && std::ferror(file)) {
    fail(1, std::string("read error: ") + std::strerror(errno ? errno : EIO));
  } else if (s.head_len == 2 && s.head[0] == 0x1f && s.head[1] == 0x8b) {
    s.gzip = new Gzip_stream(file, s.head, s.head_len);
    s.head_len = 0;
    if (!s.gzip->error().empty()) fail(0, s.gzip->error());
  }
  if (buf_.size() < kBufferBytes) buf_.assign(kBufferBytes, 0);
  return true;
}

void Line_reader::close() {
  delete source_;
  source_ = nullptr;
}

size_t Line_reader::read(char* to, size_t n) {
  if (!source_ || failed_) return 0;
  Source& s = *source_;
  if (poll_()) {
    fail(line_ + 1, std::string("read error: ") + std::strerror(EINTR));
    return 0;
  }
  if (s.gzip) {
    const size_t got = s.gzip->read(to, n);
    if (got == 0 && !s.gzip->error().empty()) fail(0, s.gzip->error());
    return got;
  }
  size_t got = 0;
  while (s.head_pos < s.head_len && got < n) to[got++] = char(s.head[s.head_pos++]);
  if (got == n) return got;
  errno = 0;
  got += std::fread(to + got, 1, n - got, s.file);
  if (got == 0 && std::ferror(s.file)) fail(line_ + 1, std::string("read error: ") + std::strerror(errno ? errno : EIO));
  return got;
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
