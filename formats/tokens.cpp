// Token parsing shared by the format readers (one file each, listed in
// format_table.cpp) and the weights file: ids, weights, counts and the
// words of a header, each fault a message on the line where it is found.
#include <cstring>
#include <string>

#include "formats/graph_input.h"

namespace mwc_formats {

// Relies on in.fail() not returning: the negative and overflow cases have no break, and a status
// of ok still ends in the general message.
void bad_id(const Input_lines& in, const Number& x) {
  switch (x.status) {
    case Uint_parse::ok:
      break;
    case Uint_parse::negative:
      in.fail("negative vertex id " + x.quoted());
    case Uint_parse::overflow:
      in.fail("vertex id " + x.quoted() + " does not fit in 64 bits");
    case Uint_parse::not_number:
      break;
  }
  in.fail("expected a vertex id, found " + x.quoted());
}

int64_t parse_weight(const Input_lines& in, const Number& x) {
  switch (x.status) {
    case Uint_parse::ok:
      // The bound itself passes, so a weight may be 0 up to and including 2^61, which fits the
      // signed result.
      if (x.value > uint64_t(kMaxWeightSum)) in.fail("weight " + x.quoted() + " is larger than 2^61");
      return static_cast<int64_t>(x.value);
    case Uint_parse::negative:
      in.fail("negative weight " + x.quoted());
    case Uint_parse::overflow:
      in.fail("weight " + x.quoted() + " is larger than 2^61");
    case Uint_parse::not_number:
      break;
  }
  in.fail("weight " + x.quoted() + " is not a non-negative integer");
}

void add_weight(const Input_lines& in, int64_t& sum, int64_t w) {
  // Compared by subtraction so that the sum cannot overflow: with sum at 2^61 - 5, a weight of 5
  // passes and 6 fails, leaving sum unchanged.
  if (w > kMaxWeightSum - sum) in.fail("vertex weights add up to more than 2^61");
  sum += w;
}

// Zero and any other 64-bit value pass; range limits are separate, as in check_vertex_count().
uint64_t count_token(const Input_lines& in, const Number& x, const char* what) {
  if (x.status != Uint_parse::ok) in.fail(std::string("expected ") + what + ", found " + x.quoted());
  return x.value;
}

void check_vertex_count(const Input_lines& in, uint64_t n) {
  if (n > kMaxVertexCount)
    in.fail("vertex count " + std::to_string(n) + " is larger than " + std::to_string(kMaxVertexCount));
}

void reserve_hint(Graph_input& g, uint64_t m) {
  constexpr uint64_t kMost = uint64_t(1) << 16;
  // The cap keeps a huge m from claiming memory up front: m = 1000000000 reserves 65536 keys, and
  // the vector grows as needed.
  g.keys.reserve(size_t(m < kMost ? m : kMost));
}

// Only [b, e) is folded to lower case, so a capital in word never matches.
bool equal_nocase(const char* b, const char* e, const char* word) {
  size_t k = std::strlen(word);
  if (size_t(e - b) != k) return false;
  for (size_t i = 0; i < k; ++i) {
    char c = b[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace mwc_formats
