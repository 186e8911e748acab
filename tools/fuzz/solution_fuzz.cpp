// Fuzz target: mwc-check's solution reader. The input is the solution text.
// A text is read or rejected with one line "NAME:LINE: what"; a claim read
// must come back unchanged from both forms written out again.
#include <string>

#include "tools/check/solution.h"
#include "tools/fuzz/fuzz_util.h"

using fuzz::check;

namespace {

bool same(const Claimed_clique& a, const Claimed_clique& b) {
  return a.weight == b.weight && a.vertices == b.vertices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Claimed_clique claim;
  std::string error;
  if (!parse_solution(text, "sol", claim, error)) {
    check(fuzz::one_line(error) && error.rfind("sol:", 0) == 0, "error is not one line NAME:LINE: ...");
    return 0;
  }
  std::string vertices;
  for (int64_t v : claim.vertices) vertices += std::to_string(v) + ' ';
  const std::string forms[] = {
      "the best found clique has weight " + std::to_string(claim.weight) + "\n" + vertices + "\n",
      std::to_string(claim.weight) + "\n" + vertices + "\n",
  };
  for (const std::string& form : forms) {
    Claimed_clique again;
    check(parse_solution(form, "again", again, error), "a claim written out is not read back");
    check(same(claim, again), "a claim written out reads back different");
  }
  return 0;
}
