// Kernel maps: the "c v NEW INPUT" comment lines ahead of a kernel's
// problem line, read on their own so that a clique of the kernel can be
// checked against the graph it was taken from.
#include "tools/check/kernel_map.h"

#include <cerrno>
#include <cstring>

#include "io/numbers.h"
#include "io/tokens.h"

bool read_kernel_map(const std::string& path, uint64_t n, Kernel_map& out, std::string& error) {
  out.input.assign(n + 1, 0);
  out.mapped.assign(n + 1, 0);
  Token_reader in;
  if (!in.open(path)) {
    error = "cannot open kernel file " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string shown = path == "-" ? "(standard input)" : path;
  uint64_t lines = 0;
  const auto fail = [&](uint64_t line, const std::string& what) {
    error = shown + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  for (;;) {
    Token t;
    if (!in.next_in_line(t)) {
      if (in.at_end()) break;
      continue;  // at_end() stopped at the first token of a later line
    }
    if (t.text == "p") break;
    if (t.text != "c") {
      in.skip_line();
      continue;
    }
    const uint64_t line = t.line;
    if (!in.next_in_line(t) || t.text != "v") {
      in.skip_line();
      continue;
    }
    uint64_t numbers[2];
    for (uint64_t& x : numbers)
      if (!in.next_in_line(t) || t.truncated || parse_uint64(t.text, x) != Uint_parse::ok)
        return fail(line, "expected \"c v NEW INPUT\" with two vertex numbers");
    if (in.next_in_line(t)) return fail(line, "expected \"c v NEW INPUT\": text after INPUT");
    const uint64_t v = numbers[0];
    if (v < 1 || v > n)
      return fail(line, "kernel vertex " + std::to_string(v) + " is outside 1.." + std::to_string(n));
    if (out.mapped[v]) return fail(line, "kernel vertex " + std::to_string(v) + " is mapped twice");
    out.mapped[v] = 1;
    out.input[v] = numbers[1];
    ++lines;
    in.skip_line();
  }
  if (lines == 0) {
    error = shown +
            ": no \"c v NEW INPUT\" lines before the problem line (they are written by mwc-reduce and by "
            "mwc-convert --renumber)";
    return false;
  }
  for (uint64_t v = 1; v <= n; ++v)
    if (!out.mapped[v]) {
      error = shown + ": no \"c v " + std::to_string(v) + " INPUT\" line for kernel vertex " + std::to_string(v);
      return false;
    }
  return true;
}
