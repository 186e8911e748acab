// Strict verifier.
//
// The clique's cells are kept as the sorted list of the joined position
// pairs (i, j), i < j, as keys i * k + j. Row-major order of the k x k
// matrix is ascending key order, so the first pair missing from the list is
// the first unset cell above the diagonal. The list never holds more than
// the file's edges, whatever the size of the claimed clique. Cells on the
// diagonal (an edge from a vertex to itself, or the two copies of a vertex
// listed twice, which both find the same position) are never examined and
// are not kept.
#include "tools/check/verify_strict.h"

#include <algorithm>
#include <new>

#include "graph/binary_file.h"
#include "graph/graph.h"
#include "io/numbers.h"
#include "io/tokens.h"

size_t binary_search(const std::vector<int64_t>& sorted, int64_t value) {
  size_t lo = 0, hi = sorted.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (sorted[mid] == value) return mid;
    if (sorted[mid] < value)
      lo = mid + 1;
    else
      hi = mid;
  }
  return sorted.size();
}

namespace {

// Reads one integer token; the token's text is used before the next read.
bool read_int(Token_reader& in, bool in_line, int64_t& x) {
  Token t;
  const bool got = in_line ? in.next_in_line(t) : in.next(t);
  return got && parse_int64(t.text, x);
}

struct Joined_pairs {
  const std::vector<int64_t>& clique;
  std::vector<uint64_t> keys;

  void record(int64_t u, int64_t v) {
    const size_t k = clique.size();
    const size_t i = binary_search(clique, u);
    if (i == k) return;
    const size_t j = binary_search(clique, v);
    if (j == k || i == j) return;
    keys.push_back(i < j ? uint64_t(i) * k + j : uint64_t(j) * k + i);
  }
};

// Moves past the problem line and the vertex groups it announces; false
// when the file ends first (then it has no edges).
bool skip_to_edges(Token_reader& in) {
  Token t;
  for (;;) {
    if (!in.next_in_line(t)) {
      if (in.at_end()) return false;
      continue;
    }
    if (t.text == "p") break;
    in.skip_line();
  }
  Token format;
  int64_t n;
  if (!in.next_in_line(format) || !read_int(in, true, n) || n < 0) return false;
  in.skip_line();
  for (int64_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      if (!in.next(t)) return false;
  return true;
}

// Reads the edges of the file into the joined pairs (see verify_strict()).
void read_edges(Token_reader& in, Joined_pairs& joined) {
  if (!skip_to_edges(in)) return;
  Token t;
  for (;;) {
    if (!in.next_in_line(t)) {
      if (in.at_end()) return;  // no edge line at all
      continue;                 // at_end() stopped at the first token of a later line
    }
    if (t.text == "e") break;
    in.skip_line();
  }
  int64_t u, v;
  if (!read_int(in, true, u) || !read_int(in, true, v)) return;
  joined.record(u, v);
  in.skip_line();
  for (;;) {
    Token tag;
    if (!in.next(tag) || !read_int(in, false, u) || !read_int(in, false, v)) return;
    joined.record(u, v);
  }
}

Strict_verdict fail(const std::string& first, const std::string& second) {
  Strict_verdict v;
  v.kind = Strict_verdict::failed;
  v.report = first + "\n";
  if (!second.empty()) v.report += second + "\n";
  return v;
}

Strict_verdict check(const std::string& path, const Graph& graph, std::vector<int64_t>& clique,
                     Weight claimed_weight, bool check_weight) {
  std::sort(clique.begin(), clique.end());
  const size_t k = clique.size();
  const Weight* weight = graph.vertex_weight.data();
  const uint64_t n =
      graph.vertex_weight.empty() ? 0 : std::min<uint64_t>(graph.n, graph.vertex_weight.size() - 1);
  if (k > 0 && (clique.front() < 1 || uint64_t(clique.back()) > n)) {
    const int64_t bad = clique.front() < 1 ? clique.front() : clique.back();
    return fail("wrong answer: vertex " + std::to_string(bad) + " is not a vertex of the graph (1.." +
                    std::to_string(n) + ")",
                "");
  }
  // Keys i * k + j must fit in 64 bits. Entries lie in 1..n < 2^31, so a
  // list this long repeats a vertex and cannot be a clique.
  if (k > (uint64_t(1) << 32) - 1)
    return fail("wrong answer: violate clique property",
                "the clique lists " + std::to_string(k) + " vertices, the graph has " + std::to_string(n));

  Joined_pairs joined{clique, {}};
  if (is_binary_graph_file(path)) {
    // the lists of the clique's vertices, read from the file (its
    // checksum checked again)
    Binary_graph_file file;
    std::string error;
    if (file.open_for_lists(path, error) != Binary_graph_file::Status::ok) return {Strict_verdict::cannot_open, ""};
    std::vector<uint32_t> list;
    for (size_t i = 0; i < k; ++i) {
      if (i > 0 && clique[i] == clique[i - 1]) continue;
      if (!file.list(uint64_t(clique[i]) - 1, list, error)) return {Strict_verdict::cannot_open, ""};
      for (const uint32_t entry : list) joined.record(clique[i], int64_t(entry) + 1);
    }
  } else {
    Token_reader in;
    if (!in.open(path)) return {Strict_verdict::cannot_open, ""};
    read_edges(in, joined);
    in.close();
  }
  std::vector<uint64_t>& keys = joined.keys;
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

  size_t next = 0;
  for (size_t r = 0; r < k; ++r) {
    for (size_t c = r + 1; c < k; ++c) {
      if (next < keys.size() && keys[next] == uint64_t(r) * k + c) {
        ++next;
        continue;
      }
      return fail("wrong answer: violate clique property", "vertcies " + std::to_string(clique[r]) + " and " +
                                                               std::to_string(clique[c]) + " are not adjacent.");
    }
  }

  // A clique that passed lists distinct vertices, whose weights add up to at
  // most 2^61 (the loader checks the total): the sum cannot wrap.
  Weight sum = 0;
  for (int64_t v : clique) sum += weight[v];
  if (check_weight && sum != claimed_weight)
    return fail("wrong answer: weight.\nverified weight of best solution is " + std::to_string(sum),
                "but claimed weight of best solution is " + std::to_string(claimed_weight));
  return {Strict_verdict::passed, "", sum};
}

}  // namespace

Strict_verdict verify_strict(const std::string& path, const Graph& graph, std::vector<int64_t>& clique,
                             Weight claimed_weight, bool check_weight) {
  try {
    return check(path, graph, clique, claimed_weight, check_weight);
  } catch (const std::bad_alloc&) {
    return {Strict_verdict::out_of_memory, ""};
  }
}
