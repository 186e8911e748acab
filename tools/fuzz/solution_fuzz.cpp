// Fuzz target: mwc-check's solution reader. The input is the solution text.
// A text is read or rejected with one line "NAME:LINE: what"; a claim read
// must come back unchanged from every form it can be written in again.
#include <string>
#include <vector>

#include "tools/check/solution.h"
#include "tools/fuzz/fuzz_util.h"

using fuzz::check;

namespace {

bool same(const Claimed_clique& a, const Claimed_clique& b) {
  return a.has_weight == b.has_weight && a.weight == b.weight && a.vertices == b.vertices;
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
  std::string vertices, json;
  for (int64_t v : claim.vertices) {
    vertices += std::to_string(v) + ' ';
    json += (json.empty() ? "" : ",") + std::to_string(v);
  }
  std::vector<std::string> forms;
  if (claim.has_weight) {
    const std::string w = std::to_string(claim.weight);
    forms = {"the best found clique has weight " + w + "\n" + vertices + "\n", w + "\n" + vertices + "\n",
             "optimum " + w + "\n" + vertices + "\n", "best " + w + ", upper bound " + w + "\n" + vertices + "\n",
             "{\"weight\":" + w + ",\"clique\":[" + json + "],\"proven\":true}\n"};
  } else {
    check(claim.vertices.size() >= 2, "a list without a weight has fewer than two vertices");
    forms = {vertices + "\n"};
  }
  for (const std::string& form : forms) {
    Claimed_clique again;
    check(parse_solution(form, "again", again, error), "a claim written out is not read back");
    check(same(claim, again), "a claim written out reads back different");
  }
  return 0;
}
