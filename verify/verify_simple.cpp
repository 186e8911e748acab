// Solution verifier: checks the best clique against the graph file itself,
// read a second time, independently of the graph store.
//
// It keeps only what the verdict needs: the weights of the clique's own
// vertices and the edges of the file that join two of them, so a run's peak
// memory does not grow with a second copy of the graph. The file is read as
// the loader reads it: lines up to the problem line "p FORMAT N", then
// three-token groups, exactly N of them taken as vertex groups (tags not
// examined), then edge groups until one cannot be read. An edge from a
// vertex to itself joins nothing, as in the loader. A binary graph file is
// mapped and the lists of the clique's vertices read from it.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "graph/binary_file.h"
#include "io/numbers.h"
#include "io/tokens.h"
#include "verify/verify.h"

namespace {

bool read_group(Token_reader& in, int64_t& a, int64_t& b) {
  char simple_tag;
  uint64_t line;
  if (in.next_simple_group(simple_tag, a, b, line)) return true;
  Token tag, ta, tb;
  return in.next(tag) && in.next_int(ta, a) == 1 && in.next_int(tb, b) == 1;
}

Verdict give_up(const std::string& what) {
  Verdict v;
  v.kind = Verdict::cannot_check;
  v.reason = what;
  return v;
}

// The clique's distinct vertices, sorted: a vertex's index here names it.
std::vector<int64_t> distinct_sorted(const std::vector<int64_t>& clique) {
  std::vector<int64_t> members(clique);
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  return members;
}

// Whether the clique's weights, `weight_of` each vertex's, add up to
// `clique_weight` without wrapping; the verdict if they do not.
template <class Weight_of>
bool weighs(const std::vector<int64_t>& clique, Weight clique_weight, Weight_of&& weight_of, Verdict& verdict) {
  Weight sum = 0;
  bool wrapped = false;
  for (int64_t v : clique) wrapped |= __builtin_add_overflow(sum, weight_of(v), &sum);
  if (!wrapped && sum == clique_weight) return true;
  verdict = Verdict();
  verdict.kind = Verdict::wrong_weight;
  return false;
}

// The verdict on the clique's pairs, in clique order: the first pair that
// repeats a vertex, or whose ends `joined(x, y)` (their indices in
// `members`) says no edge joins, is not adjacent.
template <class Joined>
Verdict pairs_verdict(const std::vector<int64_t>& clique, const std::vector<int64_t>& members, Joined&& joined) {
  auto index_of = [&](int64_t v) { return size_t(std::lower_bound(members.begin(), members.end(), v) - members.begin()); };
  for (size_t i = 0; i < clique.size(); ++i) {
    for (size_t j = i + 1; j < clique.size(); ++j) {
      const size_t x = index_of(clique[i]), y = index_of(clique[j]);
      if (x == y || !joined(x, y)) {
        Verdict v;
        v.kind = Verdict::not_adjacent;
        v.u = clique[i];
        v.v = clique[j];
        return v;
      }
    }
  }
  return Verdict();
}

// A binary graph file: its header and checksum checked, then the lists of
// the clique's vertices read.
Verdict verify_binary(const std::string& path, const std::vector<int64_t>& clique, Weight clique_weight) {
  Binary_graph_file file;
  std::string error;
  const Binary_graph_file::Status status = file.open_for_lists(path, error);
  if (status != Binary_graph_file::Status::ok) {
    const std::string prefix = file.name() + ": ";
    if (error.compare(0, prefix.size(), prefix) == 0) error.erase(0, prefix.size());
    Verdict v = give_up(error);
    v.cannot_open = status == Binary_graph_file::Status::cannot_open;
    return v;
  }
  const int64_t n = int64_t(file.header().n);
  for (int64_t v : clique)
    if (v < 1 || v > n) return give_up("clique vertex " + std::to_string(v) + " is not in the file");
  Verdict verdict;
  if (!weighs(clique, clique_weight, [&](int64_t v) { return Weight(file.weights()[v - 1]); }, verdict)) return verdict;
  // joined[x * k + y]: the list of the x-th distinct member holds the y-th
  const std::vector<int64_t> members = distinct_sorted(clique);
  const size_t k = members.size();
  std::vector<uint8_t> joined(clique.size() >= 2 ? k * k : 0, 0);
  if (clique.size() >= 2) {
    std::vector<uint32_t> list;
    for (size_t x = 0; x < k; ++x) {
      if (!file.list(uint64_t(members[x] - 1), list, error)) {
        const std::string prefix = file.name() + ": ";
        return give_up(error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error);
      }
      for (const uint32_t entry : list) {
        const int64_t y = int64_t(entry) + 1;
        const auto it = std::lower_bound(members.begin(), members.end(), y);
        if (it != members.end() && *it == y) joined[x * k + size_t(it - members.begin())] = 1;
      }
    }
  }
  return pairs_verdict(clique, members, [&](size_t x, size_t y) { return joined[x * k + y] && joined[y * k + x]; });
}

}  // namespace

Verdict verify_simple(const std::string& path, const std::vector<int64_t>& clique, Weight clique_weight) {
  if (is_binary_graph_file(path)) return verify_binary(path, clique, clique_weight);
  Token_reader in;
  if (!in.open(path)) {
    Verdict v = give_up(std::strerror(errno));
    v.cannot_open = true;
    return v;
  }

  int64_t n = -1;
  Token t, format, count;
  while (n < 0) {
    if (!in.next_in_line(t)) {
      if (in.at_end()) return give_up("no problem line");  // skips blank lines
    } else if (t.text != "p") {
      in.skip_line();
    } else {
      if (!in.next_in_line(format) || !in.next_in_line(count) || !parse_int64(count.text, n) || n < 0)
        return give_up("no vertex count on the problem line");
      in.skip_line();
    }
  }

  for (int64_t v : clique)
    if (v < 1 || v > n) return give_up("clique vertex " + std::to_string(v) + " is not in the file");
  // The clique's distinct vertices, sorted: a vertex's index here names it.
  const std::vector<int64_t> members = distinct_sorted(clique);
  const size_t k = members.size();
  auto index_of = [&](int64_t v) -> size_t {
    if (k == 0 || v < members.front() || v > members.back()) return k;
    const auto it = std::lower_bound(members.begin(), members.end(), v);
    return (it != members.end() && *it == v) ? size_t(it - members.begin()) : k;
  };

  std::vector<Weight> weight(k, 0);
  bool complete = true;
  for (int64_t i = 0; i < n; ++i) {
    int64_t v, w;
    if (!read_group(in, v, w)) {
      complete = false;  // the vertex section broke off: nothing more is read
      break;
    }
    const size_t x = index_of(v);
    if (x < k) weight[x] = w;
  }

  // a read error, or bad gzip data, ends the file early: nothing can be said
  if (!in.read_error().empty()) return give_up(in.read_error());
  Verdict verdict;
  if (!weighs(clique, clique_weight, [&](int64_t v) { return weight[index_of(v)]; }, verdict)) return verdict;

  // Edges joining two clique vertices, as keys lower * k + higher.
  std::vector<uint64_t> joined;
  if (complete && k >= 2) {
    int64_t a, b;
    while (read_group(in, a, b)) {
      if (a == b) continue;
      const size_t x = index_of(a);
      if (x == k) continue;
      const size_t y = index_of(b);
      if (y == k) continue;
      joined.push_back(x < y ? uint64_t(x) * k + y : uint64_t(y) * k + x);
    }
    std::sort(joined.begin(), joined.end());
  }
  in.close();
  if (!in.read_error().empty()) return give_up(in.read_error());

  return pairs_verdict(clique, members, [&](size_t x, size_t y) {
    const uint64_t key = x < y ? uint64_t(x) * k + y : uint64_t(y) * k + x;
    return std::binary_search(joined.begin(), joined.end(), key);
  });
}
