// Fuzz target: the token reader against a model that holds the whole text.
// The reader runs with a tiny buffer (1 to 80 bytes) so that every input
// crosses refills, over-long tokens and line breaks at buffer edges. Input:
//   byte 0       buffer size - 1 (mod 80)
//   byte 1       seed of the sequence of calls
//   the rest     the file
// The calls (next, next_in_line, skip_line, at_end, next_int,
// next_simple_group) come in an order drawn from the seed. After every call
// the results, the token, its line, the reader's line and its byte position
// must equal the model's; next_simple_group may decline any group, but a
// group it takes must be what the model reads there.
#include <string>
#include <string_view>

#include "io/numbers.h"
#include "io/tokens.h"
#include "tools/fuzz/fuzz_util.h"

using fuzz::check;

namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The documented behaviour, on the text held whole.
struct Model {
  std::string_view s;
  size_t cap;
  size_t pos = 0;
  uint64_t line = 1;

  bool token(Token& t, std::string& keep) {
    t.line = line;
    size_t end = pos;
    while (end < s.size() && !is_space(s[end])) ++end;
    const size_t len = end - pos;
    // A token needs the buffer to itself and one byte more to be seen whole.
    t.truncated = len >= cap;
    keep.assign(s.substr(pos, t.truncated ? std::min<size_t>(cap, 64) : len));
    if (t.truncated) keep += "...";
    t.text = keep;
    pos = end;
    return true;
  }
  bool next(Token& t, std::string& keep, bool in_line) {
    while (pos < s.size() && is_space(s[pos])) {
      if (s[pos] == '\n') {
        if (in_line) return false;
        ++line;
      }
      ++pos;
    }
    if (pos == s.size()) return false;
    return token(t, keep);
  }
  void skip_line() {
    const size_t nl = s.find('\n', pos);
    if (nl == std::string_view::npos) {
      pos = s.size();
    } else {
      pos = nl + 1;
      ++line;
    }
  }
  bool at_end() {
    while (pos < s.size() && is_space(s[pos])) line += s[pos++] == '\n';
    return pos == s.size();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Byte_source in{data, size};
  const size_t cap = 1 + in.byte() % 80;
  uint32_t state = in.byte() * 2654435761u + 1;
  // gzip data is read decompressed, which the model does not do (the load
  // target covers it)
  if (in.size >= 2 && in.data[0] == 0x1f && in.data[1] == 0x8b) return 0;
  const std::string& path = fuzz::write_scratch(in.data, in.size);
  Model model{std::string_view(reinterpret_cast<const char*>(in.data), in.size), cap};

  Token_reader reader(cap);
  check(reader.open(path), "scratch file cannot be opened");
  check(reader.file_size() == in.size, "file size differs");
  std::string keep;
  // Every call but skip_line at the end moves on or reports the end, so this
  // many calls reach the end of any text.
  for (size_t calls = 0; calls < 4 * in.size + 8; ++calls) {
    state = state * 1103515245u + 12345u;
    const unsigned op = (state >> 16) % 10;
    Token got, want;
    if (op < 3 || op == 7) {
      const bool in_line = op == 7 || op == 2;
      const bool a = in_line ? reader.next_in_line(got) : reader.next(got);
      const bool b = model.next(want, keep, in_line);
      check(a == b, "token found by one side only");
      if (a) {
        check(got.text == want.text, "token text differs");
        check(got.line == want.line, "token line differs");
        check(got.truncated == want.truncated, "truncation differs");
      } else if (in_line && model.pos < model.s.size()) {
        // stopped at a line break; a caller goes on with skip_line
        reader.skip_line();
        model.skip_line();
      }
    } else if (op == 8) {
      int64_t value = 0, expected = 0;
      const int a = reader.next_int(got, value);
      const int b = !model.next(want, keep, false) ? 0 : parse_int64(want.text, expected) ? 1 : 2;
      check(a == b, "next_int result differs");
      if (a == 1) check(value == expected, "next_int value differs");
      if (a != 0) check(got.text == want.text && got.line == want.line, "next_int token differs");
    } else if (op == 9) {
      char tag = 0;
      int64_t x = 0, y = 0;
      uint64_t line = 0;
      if (reader.next_simple_group(tag, x, y, line)) {
        // the model must see a one-character tag and two short numbers
        Token tu, tv;
        std::string keep_u, keep_v;
        int64_t u = 0, v = 0;
        check(model.next(want, keep, false) && want.text.size() == 1 && want.text[0] == tag && want.line == line,
              "simple group: tag differs");
        check(model.next(tu, keep_u, false) && tu.text.size() <= 19 && parse_int64(tu.text, u) && u == x,
              "simple group: first number differs");
        check(model.next(tv, keep_v, false) && tv.text.size() <= 19 && parse_int64(tv.text, v) && v == y,
              "simple group: second number differs");
      } else {
        model.at_end();  // only white space may have gone
      }
    } else if (op < 5) {
      reader.skip_line();
      model.skip_line();
    } else {
      check(reader.at_end() == model.at_end(), "end of text seen by one side only");
    }
    check(reader.line() == model.line, "line count differs");
    check(reader.bytes_consumed() == model.pos, "position differs");
    if (model.pos == model.s.size() && (op == 5 || op == 6)) break;
  }
  return 0;
}
