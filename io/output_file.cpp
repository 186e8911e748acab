// Output files written beside their target and renamed into place, outputs
// that are inputs refused, every write checked (see output_file.h).
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "io/numbers.h"

namespace {

// An error number of 0 is shown as EIO, so a failure is never reported as success.
std::string reason(int err) { return std::strerror(err != 0 ? err : EIO); }

// The process's umask, read without changing it where /proc tells it.
mode_t current_umask() {
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    // Reads line by line until one matches; the mask is printed in octal, hence %o.
    while (!found && std::fgets(line, sizeof line, f))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(f);
    if (found) return mode_t(mask);
  }
  // Without /proc: set and restore, the one way the C library offers.
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// Device and inode of a regular file; false for anything else.
bool regular_id(const struct stat& st, dev_t& dev, ino_t& ino) {
  // Devices and pipes are left out because overwriting does not destroy them as it does a file: a
  // terminal may be both input and output.
  if (!S_ISREG(st.st_mode)) return false;
  dev = st.st_dev;
  ino = st.st_ino;
  return true;
}

// The input among `inputs` that is the same regular file as `out`, or null.
const std::string* same_file(const struct stat& out, const std::vector<std::string>& inputs) {
  dev_t dev;
  ino_t ino;
  if (!regular_id(out, dev, ino)) return nullptr;
  for (const std::string& in : inputs) {
    struct stat st;
    // Standard input is looked up by its descriptor, so a file redirected into the program is
    // recognised too. An input that cannot be examined matches nothing.
    const int got = in == "-" ? fstat(STDIN_FILENO, &st) : stat(in.c_str(), &st);
    dev_t d;
    ino_t i;
    if (got == 0 && regular_id(st, d, i) && d == dev && i == ino) return &in;
  }
  return nullptr;
}

std::string input_name(const std::string& in) { return in == "-" ? "standard input" : escaped_name(in); }

std::string refusal(const std::string& path, const std::string& input) {
  return (path == "-" ? std::string("standard output") : "output " + escaped_name(path)) + " is the same file as input " +
         input_name(input) + ": refusing to overwrite it";
}

}  // namespace

bool output_is_not_an_input(const std::string& path, const std::vector<std::string>& inputs,
                            std::string& error) {
  struct stat st;
  const int got = path == "-" ? fstat(STDOUT_FILENO, &st) : stat(path.c_str(), &st);
  // An output that cannot be examined is not reported here; open() gives the reason if it cannot
  // be created.
  if (got != 0) return true;
  if (const std::string* in = same_file(st, inputs)) {
    error = refusal(path, *in);
    return false;
  }
  return true;
}

// Returns false in every case, so that a caller can record the failure and leave in one statement.
bool Output_file::fail(Output_failure what, std::string message, std::string& error) {
  failure_ = what;
  error = std::move(message);
  return false;
}

// The wording depends on kind_ and the reason on errno_, so this has to be called before discard()
// resets kind_.
std::string Output_file::write_error() const {
  if (kind_ == Kind::standard_output) return "write error: " + reason(errno_);
  return "cannot write " + escaped_name(name_) + ": " + reason(errno_);
}

bool Output_file::open(const std::string& path, const std::vector<std::string>& inputs, std::string& error) {
  // An earlier output that was not committed is given up first, and its error state is cleared, so
  // one object can serve several outputs in turn.
  discard();
  errno_ = 0;
  failure_ = Output_failure::none;
  if (path == "-") {
    name_ = "standard output";
    struct stat st;
    // A closed descriptor 1 could be taken by the next file opened, which
    // would then receive what is meant for standard output.
    if (fstat(STDOUT_FILENO, &st) != 0) return fail(Output_failure::cannot_write, "write error: " + reason(errno), error);
    if (const std::string* in = same_file(st, inputs))
      return fail(Output_failure::same_as_input, refusal(path, *in), error);
    kind_ = Kind::standard_output;
    file_ = stdout;
    return true;
  }
  name_ = path;
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists) {
    if (const std::string* in = same_file(st, inputs)) return fail(Output_failure::same_as_input, refusal(path, *in), error);
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, a FIFO: written in place, never replaced or removed.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return fail(Output_failure::cannot_open, "cannot create " + escaped_name(path) + ": " + reason(errno), error);
    kind_ = Kind::direct;
    return true;
  }
  // A symbolic link is written through: its target is what gets replaced.
  target_ = path;
  struct stat lst;
  if (exists && lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) target_ = real;
  }
  // The temporary goes in the target's own directory, since rename() cannot cross file systems.
  // For "out/a.txt" the pattern is "out/.a.txt.tmp-XXXXXX"; without a slash the directory part is
  // empty.
  const size_t slash = target_.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string temp = dir + "." + base + ".tmp-XXXXXX";
  const int fd = temps_ ? temps_->create(temp) : mkstemp(&temp[0]);
  if (fd < 0) return fail(Output_failure::cannot_open, "cannot create " + escaped_name(path) + ": " + reason(errno), error);
  // Set only once the file exists, so remove_temp() cannot unlink a name that was never created.
  temp_ = temp;
  // mkstemp makes a file only its owner can use; this gives it the mode an ordinary new file would
  // get, 0644 under a umask of 022. If fchmod fails, fdopen is not tried and file_ is still null
  // from discard(), so the bare descriptor is closed below.
  if (fchmod(fd, 0666 & ~current_umask()) != 0 || !(file_ = fdopen(fd, "wb"))) {
    // Saved at once, because close and unlink may change errno.
    const int err = errno;
    if (!file_) ::close(fd);
    remove_temp();
    return fail(Output_failure::cannot_open, "cannot create " + escaped_name(path) + ": " + reason(err), error);
  }
  kind_ = Kind::replace;
  return true;
}

bool Output_file::write(const char* data, size_t n) {
  // The first failure sticks: later bytes are dropped and its reason is kept for commit().
  if (errno_ != 0) return false;
  if (!file_) {
    errno_ = EBADF;
    return false;
  }
  if (n == 0) return true;
  // Cleared so that a stale value is not taken for the reason; if fwrite fails without setting it,
  // EIO stands in.
  errno = 0;
  if (std::fwrite(data, 1, n, file_) != n) {
    errno_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool Output_file::flush() {
  // With no file open, the empty write records EBADF; after an earlier failure it just returns
  // false.
  if (errno_ != 0 || !file_) return write(nullptr, 0);
  errno = 0;
  if (std::fflush(file_) != 0) errno_ = errno != 0 ? errno : EIO;
  return errno_ == 0;
}

int Output_file::descriptor() {
  // Buffered bytes must reach the system first, or they would be written later, after the caller's
  // own writes through the descriptor.
  if (!flush()) return -1;
  return fileno(file_);
}

void Output_file::record_write_error(int err) {
  if (errno_ == 0) errno_ = err != 0 ? err : EIO;
}

bool Output_file::commit(std::string& error) {
  if (kind_ == Kind::none) return fail(Output_failure::cannot_write, "no output open", error);
  errno = 0;
  if (std::fflush(file_) != 0 && errno_ == 0) errno_ = errno != 0 ? errno : EIO;
  // The stream's error flag outlives the call that set it, so this catches a failure that the
  // flush did not report.
  if (std::ferror(file_) && errno_ == 0) errno_ = EIO;
  if (kind_ == Kind::standard_output) {
    // Standard output stays open for the rest of the program.
    const std::string message = errno_ != 0 ? write_error() : std::string();
    file_ = nullptr;
    kind_ = Kind::none;
    if (!message.empty()) return fail(Output_failure::cannot_write, message, error);
    return true;
  }
  errno = 0;
  // fclose ends the stream even when it fails, so file_ is cleared either way and discard() cannot
  // close it twice. A close error counts, as some systems report a failed write only then.
  if (std::fclose(file_) != 0 && errno_ == 0) errno_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  // The target is touched only here, after the flush and close have succeeded. Direct outputs have
  // no temporary and skip the rename.
  if (errno_ == 0 && kind_ == Kind::replace &&
      (temps_ ? temps_->rename_into(temp_, target_) : std::rename(temp_.c_str(), target_.c_str())) != 0)
    errno_ = errno;
  if (errno_ != 0) {
    const std::string message = write_error();
    discard();
    return fail(Output_failure::cannot_write, message, error);
  }
  // The temporary's name is gone after the rename; forgetting it keeps a later discard() from
  // unlinking whatever might bear that name by then.
  temp_.clear();
  kind_ = Kind::none;
  return true;
}

void Output_file::discard() {
  // The result of closing is ignored because the output is being given up. Calling this again does
  // nothing, so the destructor may follow commit() or an explicit discard().
  if (file_ && kind_ != Kind::standard_output) std::fclose(file_);
  file_ = nullptr;
  remove_temp();
  kind_ = Kind::none;
}

void Output_file::remove_temp() {
  // only ever the file this object made
  if (!temp_.empty()) temps_ ? temps_->remove(temp_) : unlink(temp_.c_str());
  temp_.clear();
}

// The minimum of 64 bytes guarantees that a drained buffer has the 20 bytes put_u64() needs.
Writer::Writer(Output_file& out, size_t buffer_bytes) : out_(out), buf_(buffer_bytes < 64 ? 64 : buffer_bytes) {}

void Writer::put(std::string_view s) {
  // Draining first keeps the order of the output, also for a text larger than the whole buffer,
  // which then bypasses it.
  if (buf_.size() - len_ < s.size()) drain();
  if (s.size() > buf_.size()) {
    out_.write(s.data(), s.size());
    return;
  }
  std::memcpy(buf_.data() + len_, s.data(), s.size());
  len_ += s.size();
}

void Writer::drain() {
  // The result is not checked here: the file remembers a failure, and flush() or commit() reports
  // it.
  out_.write(buf_.data(), len_);
  len_ = 0;
}

bool Writer::flush() {
  if (len_) drain();
  return out_.ok();
}

size_t Writer::format_u64(uint64_t v, char* to) {
  static const char pairs[] =
      "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
      "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
  // Twenty bytes hold the longest value, 18446744073709551615. Digits are filled in from the end,
  // as the lowest come out first.
  char tmp[20];
  char* q = tmp + 20;
  // Two digits per division: 12345 stores "45", then 123 stores "23", and the 1 left over is
  // written below as a single digit. A value of 0 skips the loop and gives "0".
  while (v >= 100) {
    const char* d = pairs + 2 * (v % 100);
    v /= 100;
    *--q = d[1];
    *--q = d[0];
  }
  if (v >= 10) {
    *--q = pairs[2 * v + 1];
    *--q = pairs[2 * v];
  } else {
    *--q = char('0' + v);
  }
  const size_t k = size_t(tmp + 20 - q);
  assert(k <= 20);
  std::memcpy(to, q, k);
  return k;
}
