// The binary graph file: its reader against the text reader (the same store,
// the same run of mwc), the writer and mwc-convert both ways, the checks
// against damaged files, and the checks of a clique against it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graph/binary_file.h"
#include "graph/reader.h"
#include "io/crc32.h"
#include "io/output_file.h"
#include "tests/test_util.h"
#include "verify/verify.h"

namespace {

// A file with the header fields given and a right checksum; lists 0-based.
struct Raw {
  uint64_t n = 0;
  std::vector<std::vector<uint32_t>> lists;
  std::vector<int64_t> weights;
  uint64_t declared = 0, loops = 0, flags = 0;
};

template <class T>
void append(std::string& s, T x) {
  s.append(reinterpret_cast<const char*>(&x), sizeof x);
}

void fix_checksum(std::string& bytes) {
  const uint32_t crc = crc32_update(0, bytes.data() + 64, bytes.size() - 64);
  std::memcpy(&bytes[48], &crc, 4);
}

std::string raw_file(const Raw& r) {
  std::string body;
  uint64_t at = 0;
  append(body, at);
  for (const auto& l : r.lists) append(body, at += l.size());
  for (const auto& l : r.lists)
    for (uint32_t x : l) append(body, x);
  for (int64_t w : r.weights) append(body, w);
  std::string s(reinterpret_cast<const char*>(kBinaryMagic), 8);
  append(s, uint32_t(1));
  append(s, uint32_t(64));
  append(s, r.n);
  append(s, at / 2);
  append(s, r.declared);
  append(s, r.flags);
  append(s, uint32_t(0));
  append(s, r.loops);
  append(s, uint32_t(0));
  s += body;
  fix_checksum(s);
  return s;
}

std::string temp_binary(const std::string& bytes) { return temp_file(bytes); }

// The binary file of a loaded store, as mwc-convert writes it.
std::string binary_of(const Graph& g, const Binary_source& source) {
  const std::string path = temp_file("");
  Output_file out;
  std::string error;
  EXPECT_TRUE(out.open(path, {}, error)) << error;
  EXPECT_TRUE(write_binary_graph(g, source, out, error)) << error;
  EXPECT_TRUE(out.commit(error)) << error;
  return path;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// Small texts with what the binary file must carry over: repeated edges
// (reverse entries and repeat flags), loops, a declared count that is off,
// isolated vertices, no edges at all.
const char* const kTexts[] = {
    "p edge 3 2\nv 1 10\nv 2 20\nv 3 30\ne 1 2\ne 2 3\n",
    "p edge 5 7\nv 1 10\nv 2 20\nv 3 30\nv 4 40\nv 5 50\ne 1 2\ne 2 3\ne 3 1\ne 2 1\ne 4 4\ne 4 5\ne 3 4\n",
    "c loops and a wrong count\np edge 4 9\nv 1 1\nv 2 1\nv 3 1\nv 4 1\ne 2 2\ne 1 3\ne 3 1\ne 1 3\ne 4 1\n",
    "p edge 6\nv 6 5\nv 1 0\nv 2 7\nv 3 3\nv 4 4\nv 5 1\ne 5 1\ne 1 5\ne 2 5\n",
    "p edge 2 0\nv 1 3\nv 2 4\n",
    "p edge 0 0\n",
};

TEST(BinaryFile, LoadsTheStoreOfItsTextSource) {
  std::vector<std::string> texts(std::begin(kTexts), std::end(kTexts));
  texts.push_back(read_file(data_path("bio-yeast.txt")));
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    Random_graph_shape shape;
    shape.n = 60;
    shape.isolated = 3;
    shape.density = 0.2;
    shape.hub_density = 0.9;
    shape.repeat = seed % 2 ? 0.3 : 0;
    shape.max_weight = 1000;
    texts.push_back(random_graph(shape, seed).text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    const std::string text_path = temp_file(text);
    Graph from_text, from_binary;
    const Load_report t = load_graph(text_path, from_text);
    ASSERT_EQ(t.status, Load_status::ok) << t.error;
    const std::string bin = binary_of(from_text, {t.declared_edges, t.loops_dropped});
    const Load_report b = load_graph(bin, from_binary);
    ASSERT_EQ(b.status, Load_status::ok) << b.error;
    expect_same_graph(from_text, from_binary);
    EXPECT_TRUE(from_text.adj_len_loaded == from_binary.adj_len_loaded);
    EXPECT_TRUE(from_text.repeated_scan_from.size() == from_binary.repeated_scan_from.size());
    EXPECT_EQ(b.loops_dropped, t.loops_dropped);
    EXPECT_EQ(b.warning, replace_all(t.warning, text_path, bin));
    // without reverse positions: symmetry and repeats found otherwise
    Load_options light;
    light.reverse_positions = false;
    ASSERT_EQ(load_graph(text_path, from_text, light).status, Load_status::ok);
    ASSERT_EQ(load_graph(bin, from_binary, light).status, Load_status::ok);
    expect_same_graph(from_text, from_binary);
    unlink(text_path.c_str());
    unlink(bin.c_str());
  }
}

// Large enough for the loading threads (and the parallel checksum): lists
// in file order (sorted on loading), lists ascending (flagged, taken as
// they stand), and a damaged copy of each.
TEST(BinaryFile, LargeGraphsOnAllThreads) {
  constexpr int kN = 200000;
  std::string head = "p edge " + std::to_string(kN) + " 0\n";
  for (int v = 1; v <= kN; ++v) head += "v " + std::to_string(v) + " " + std::to_string(v % 97) + "\n";
  std::string shuffled, ascending;
  uint64_t x = 12345;
  for (int i = 0; i < 700000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const uint64_t u = 1 + (x >> 33) % kN, v = 1 + (x >> 13) % (i % 3 ? kN : 50);
    shuffled += "e " + std::to_string(u) + " " + std::to_string(v) + "\n";
  }
  for (int u = 1; u <= kN; ++u)
    for (int d : {1, 7, 1000, 54321})
      if (u + d <= kN) ascending += "e " + std::to_string(u) + " " + std::to_string(u + d) + "\n";
  for (const std::string* edges : {&shuffled, &ascending}) {
    Graph from_text, from_binary;
    const std::string path = temp_file(head + *edges);
    const Load_report t = load_graph(path, from_text);
    ASSERT_EQ(t.status, Load_status::ok) << t.error;
    const std::string bin = binary_of(from_text, {t.declared_edges, t.loops_dropped});
    std::string bytes = read_file(bin);
    uint64_t flags;
    std::memcpy(&flags, bytes.data() + 40, 8);
    EXPECT_EQ(flags, edges == &ascending ? kBinarySortedFlag : 0);
    ASSERT_EQ(load_graph(bin, from_binary).status, Load_status::ok);
    expect_same_graph(from_text, from_binary);
    // laid out for reading only, as the text's store is then
    Load_options light;
    light.reverse_positions = false;
    ASSERT_EQ(load_graph(path, from_text, light).status, Load_status::ok);
    ASSERT_EQ(load_graph(bin, from_binary, light).status, Load_status::ok);
    EXPECT_TRUE(from_binary.twin.empty());
    expect_same_graph(from_text, from_binary);
    // one entry of a list in the middle names another vertex
    const size_t entry = 64 + 8 * (kN + 1) + 4 * (from_text.adj.size() / 2);
    uint32_t e;
    std::memcpy(&e, &bytes[entry], 4);
    e = e == 3 ? 4 : 3;
    std::memcpy(&bytes[entry], &e, 4);
    fix_checksum(bytes);
    write_text(bin, bytes);
    const Load_report d = load_graph(bin, from_binary);
    EXPECT_EQ(d.status, Load_status::bad_file);
    EXPECT_NE(d.error.find("not symmetric"), std::string::npos) << d.error;
    // the light load proves symmetry otherwise, and names the same fault
    EXPECT_EQ(load_graph(bin, from_binary, light).error, d.error);
    unlink(path.c_str());
    unlink(bin.c_str());
  }
}

TEST(BinaryFile, MwcRunsTheSameOnBothFiles) {
  const std::string names[] = {"facebook.txt", "golden/g1.txt", "golden/g10.txt"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Graph g;
    const Load_report t = load_graph(data_path(name), g);
    ASSERT_EQ(t.status, Load_status::ok);
    const std::string bin = binary_of(g, {t.declared_edges, t.loops_dropped});
    for (const char* samples : {"1", "64"}) {
      const Run_output a = run_in_process({data_path(name), "3", "1000000", "1", samples}, 2000);
      const Run_output b = run_in_process({bin, "3", "1000000", "1", samples}, 2000);
      EXPECT_EQ(a.status, 0);
      EXPECT_EQ(mask_time(a.out), mask_time(b.out));
      EXPECT_EQ(replace_all(a.err, data_path(name), bin), b.err);
    }
    unlink(bin.c_str());
  }
}

TEST(BinaryFile, WriterLayout) {
  // the path 1 - 2 - 3 of docs/binary-format.md, lists ascending
  Graph g;
  load_text("p edge 3 2\nv 1 10\nv 2 20\nv 3 30\ne 1 2\ne 2 3\n", g);
  const std::string bytes = read_file(binary_of(g, {2, 0}));
  Raw expected;
  expected.n = 3;
  expected.lists = {{1}, {0, 2}, {1}};
  expected.weights = {10, 20, 30};
  expected.declared = 2;
  expected.flags = kBinarySortedFlag;
  EXPECT_EQ(bytes.size(), 136u);
  EXPECT_TRUE(bytes == raw_file(expected));
  // a repeat: not flagged sorted
  load_text("p edge 2 2\nv 1 1\nv 2 1\ne 1 2\ne 2 1\n", g);
  uint64_t flags;
  std::memcpy(&flags, read_file(binary_of(g, {2, 0})).data() + 40, 8);
  EXPECT_EQ(flags, 0u);
}

// Lists in orders that no single order of edges gives are a file all the
// same: loaded with each list as it stands.
TEST(BinaryFile, ListsInAnyOrder) {
  Raw r;
  r.n = 3;
  r.lists = {{1, 2}, {2, 0}, {0, 1}};
  r.weights = {1, 2, 3};
  Graph g;
  const Load_report b = load_graph(temp_binary(raw_file(r)), g);
  ASSERT_EQ(b.status, Load_status::ok) << b.error;
  EXPECT_EQ(std::vector<uint32_t>(g.adj.begin(), g.adj.end()), (std::vector<uint32_t>{2, 3, 3, 1, 1, 2}));
  for (uint32_t e = 0; e < 6; ++e) {
    EXPECT_EQ(g.twin[g.twin[e]], e);
    EXPECT_NE(g.twin[e], e);
  }
  EXPECT_EQ(g.vertex_neighbor_weight, (std::vector<Weight>{0, 5, 4, 3}));
}

struct Damage {
  const char* what;
  size_t at;       // byte offset of a u64 (or u32 when small is set) to set
  uint64_t value;
  bool u32;
  bool keep_checksum;  // leave the checksum as it was (else it is fixed)
  const char* message;
};

TEST(BinaryFile, DamagedFilesAreRefused) {
  // n = 5, lists (0-based) 0: 1 2 1 / 1: 0 2 0 / 2: 1 0 3 / 3: 4 2 / 4: 3
  Raw r;
  r.n = 5;
  r.lists = {{1, 2, 1}, {0, 2, 0}, {1, 0, 3}, {4, 2}, {3}};
  r.weights = {10, 20, 30, 40, 50};
  const std::string good = raw_file(r);
  ASSERT_EQ(good.size(), 200u);  // 64, offsets 48, lists 48, weights 40
  const size_t off = 64, nb = 112, w = 160;
  const Damage cases[] = {
      {"version", 8, 2, true, false, "of version 2; this program reads version 1"},
      {"header size", 12, 72, true, false, "header size 72, not 64"},
      {"vertex count", 16, uint64_t(1) << 31, false, false, "vertex count 2147483648 is not below 2^31"},
      {"edge count up", 24, 7, false, false, "cut short: 200 bytes, where its counts (n = 5, m = 7) give 208"},
      {"edge count down", 24, 5, false, false, "200 bytes, more than the 192 its counts (n = 5, m = 5) give"},
      {"edge count huge", 24, uint64_t(1) << 62, false, false, "give a size beyond 2^64 bytes"},
      {"flags", 40, 6, false, false, "unknown flags 0x6"},
      {"reserved", 60, 1, true, false, "nonzero reserved bytes"},
      {"checksum", nb, 2, true, true, "checksum"},
      {"first offset", off, 1, false, false, "offsets[0] is 1, not 0"},
      {"decreasing offset", off + 16, 2, false, false, "offsets[2] = 2 is below offsets[1] = 3"},
      {"last offset", off + 40, 11, false, false, "offsets[n] is 11, not 2m = 12"},
      {"entry beyond n", nb + 4, 5, true, false, "the list of vertex 0 holds 5, not a vertex (0..4)"},
      {"loop", nb + 16, 1, true, false, "the list of vertex 1 holds the vertex itself (a loop)"},
      {"one end only", nb + 40, 0, true, false, "vertex 0 is named in more lists than its own list has entries"},
      {"negative weight", w + 8, uint64_t(-3), false, false, "weight -3 of vertex 1 is outside 0..2^61 - 1"},
      {"weight of 2^61", w, uint64_t(1) << 61, false, false, "weight 2305843009213693952 of vertex 0 is outside"},
      {"sorted flag on unsorted lists", 40, 1, false, false, "flagged sorted, but the list of vertex 0"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    if (c.u32) {
      const uint32_t v = uint32_t(c.value);
      std::memcpy(&bytes[c.at], &v, 4);
    } else {
      std::memcpy(&bytes[c.at], &c.value, 8);
    }
    if (!c.keep_checksum) fix_checksum(bytes);
    const std::string path = temp_binary(bytes);
    Graph g;
    const Load_report rep = load_graph(path, g);
    EXPECT_EQ(rep.status, Load_status::bad_file);
    EXPECT_EQ(rep.error.rfind(escaped_name(path) + ": ", 0), 0u) << rep.error;
    EXPECT_NE(rep.error.find(c.message), std::string::npos) << rep.error;
    EXPECT_EQ(rep.error.find('\n'), std::string::npos);
    Load_options light;
    light.reverse_positions = false;
    EXPECT_EQ(load_graph(path, g, light).error, rep.error);
    unlink(path.c_str());
  }

  // cut short at every section boundary and next to it, or one byte long
  for (size_t size : {size_t(8), size_t(63), size_t(64), size_t(65), off + 48, nb + 47, nb + 48, w + 39, size_t(201)}) {
    SCOPED_TRACE(size);
    std::string bytes = good;
    bytes.resize(size, '\0');
    const std::string path = temp_binary(bytes);
    Graph g;
    const Load_report rep = load_graph(path, g);
    EXPECT_EQ(rep.status, Load_status::bad_file);
    EXPECT_NE(rep.error.find(size < 64 ? "less than its header of 64" : size < 200 ? "cut short" : "more than"),
              std::string::npos)
        << rep.error;
    unlink(path.c_str());
  }
}

// Asymmetric lists: counts that do not agree, and counts that all agree,
// which only the pairing of the entries finds; loaded with reverse
// positions and without (where ascending lists are proven symmetric by a
// keyed sum of edge hashes), the same fault named.
TEST(BinaryFile, AsymmetryWithEqualCounts) {
  const std::vector<std::vector<std::vector<uint32_t>>> cases = {
      {{1, 1}, {2, 2}, {0, 0}},        // a directed triangle, twice
      {{1}, {2}, {0}, {4}, {5}, {3}},  // two directed triangles
      {{1, 2}, {2, 3}, {0, 3}, {0, 1}},  // each list ascending, each edge at one end
      {{1, 2}, {0, 0}, {0, 3}, {2, 2}},  // 0 lists 1 once, 1 lists 0 twice
      {{1}, {0}, {0}, {0}},              // lower entries alone: 2 and 3 list 0
      {{1, 2}, {0, 3}, {0}, {2}},        // 1 lists 3, 3 lists 2 instead
      {{2}, {2}, {0, 1, 3}, {1}},        // 2 lists 3, 3 lists 1 instead
      // 0 lists 3 and 2 lists 1, neither listed back: the faults cancel in
      // a sum of u + v (or u ^ v) over the entries, signed by which end is
      // lower
      {{3}, {}, {1}, {}},
      {{3, 5}, {}, {1}, {}, {}, {0}},    // and beside an edge that is sound
  };
  for (const auto& lists : cases) {
    // lists that are ascending are tried flagged so as well (another way
    // of pairing the entries)
    bool ascending = true;
    for (const auto& l : lists) ascending = ascending && std::is_sorted(l.begin(), l.end()) &&
                                            std::adjacent_find(l.begin(), l.end()) == l.end();
    for (uint64_t flags : {uint64_t(0), kBinarySortedFlag}) {
      if (flags && !ascending) continue;
      Raw r;
      r.n = lists.size();
      r.lists = lists;
      r.weights.assign(r.n, 1);
      r.flags = flags;
      const std::string path = temp_binary(raw_file(r));
      Graph g;
      const Load_report rep = load_graph(path, g);
      EXPECT_EQ(rep.status, Load_status::bad_file);
      EXPECT_NE(rep.error.find("not symmetric"), std::string::npos) << rep.error;
      EXPECT_EQ(rep.error.find('\n'), std::string::npos);
      Load_options light;
      light.reverse_positions = false;
      const Load_report rep_light = load_graph(path, g, light);
      EXPECT_EQ(rep_light.status, Load_status::bad_file);
      EXPECT_EQ(rep_light.error, rep.error);
      EXPECT_EQ(g.n, 0u);  // nothing left behind
      unlink(path.c_str());
    }
  }
}

TEST(BinaryFile, WeightLimits) {
  Raw r;
  r.n = 2;
  r.lists = {{1}, {0}};
  r.weights = {int64_t(1) << 60, (int64_t(1) << 60) + 1};
  Graph g;
  Load_report rep = load_graph(temp_binary(raw_file(r)), g);
  EXPECT_NE(rep.error.find("the vertex weights add up to more than 2^61"), std::string::npos) << rep.error;
  r.weights = {int64_t(1) << 60, int64_t(1) << 60};
  rep = load_graph(temp_binary(raw_file(r)), g);
  EXPECT_EQ(rep.status, Load_status::ok) << rep.error;
}

TEST(BinaryFile, VerifierReadsIt) {
  Graph g;
  load_text("p edge 4 3\nv 1 1\nv 2 2\nv 3 4\nv 4 8\ne 2 1\ne 2 3\ne 3 4\n", g);
  const std::string bin = binary_of(g, {3, 0});
  EXPECT_EQ(verify_simple(bin, {1, 2}, 3).kind, Verdict::verified);
  EXPECT_EQ(verify_simple(bin, {4, 3}, 12).kind, Verdict::verified);
  EXPECT_EQ(verify_simple(bin, {1, 2}, 4).kind, Verdict::wrong_weight);
  const Verdict apart = verify_simple(bin, {1, 2, 3}, 7);
  EXPECT_EQ(apart.kind, Verdict::not_adjacent);
  EXPECT_EQ(apart.u, 1);
  EXPECT_EQ(apart.v, 3);
  EXPECT_EQ(verify_simple(bin, {2, 2}, 4).kind, Verdict::not_adjacent);
  EXPECT_EQ(verify_simple(bin, {5}, 0).kind, Verdict::cannot_check);
  // damaged after loading: no verdict on it
  std::string bytes = read_file(bin);
  bytes[100] ^= 1;
  write_text(bin, bytes);
  const Verdict damaged = verify_simple(bin, {1, 2}, 3);
  EXPECT_EQ(damaged.kind, Verdict::cannot_check);
  EXPECT_NE(damaged.reason.find("checksum"), std::string::npos) << damaged.reason;
  unlink(bin.c_str());
}

// A file cut short by another process after it was opened is an error of
// the read that comes up short (never a signal, as a mapping would give).
TEST(BinaryFile, CutShortAfterOpening) {
  Graph g;
  load_text("p edge 4 3\nv 1 1\nv 2 2\nv 3 4\nv 4 8\ne 2 1\ne 2 3\ne 3 4\n", g);
  const std::string bin = binary_of(g, {3, 0});
  Binary_graph_file file;
  std::string error;
  ASSERT_EQ(file.open_for_lists(bin, error), Binary_graph_file::Status::ok) << error;
  std::vector<uint32_t> list;
  ASSERT_TRUE(file.list(1, list, error)) << error;
  EXPECT_EQ(list, (std::vector<uint32_t>{0, 2}));
  ASSERT_EQ(truncate(bin.c_str(), 100), 0);
  EXPECT_FALSE(file.list(3, list, error));
  EXPECT_EQ(error, escaped_name(bin) + ": binary graph file cut short while it was read: it had 160 bytes when it "
                                       "was opened");
  unlink(bin.c_str());
}

TEST(Crc32, KnownValueAndJoin) {
  const char text[] = "123456789";
  EXPECT_EQ(crc32_update(0, text, 9), 0xcbf43926u);
  EXPECT_EQ(crc32_update(crc32_update(0, text, 4), text + 4, 5), 0xcbf43926u);
  EXPECT_EQ(crc32_join(crc32_update(0, text, 4), crc32_update(0, text + 4, 5), 5), 0xcbf43926u);
  EXPECT_EQ(crc32_join(crc32_update(0, text, 9), crc32_update(0, "", 0), 0), 0xcbf43926u);
}

// Against the CRC bit by bit: lengths on both sides of where long buffers
// take another way, every alignment, and a start from a CRC before.
TEST(Crc32, LongBuffersAgainstBitByBit) {
  auto bitwise = [](uint32_t crc, const unsigned char* p, size_t bytes) {
    crc = ~crc;
    for (size_t i = 0; i < bytes; ++i) {
      crc ^= p[i];
      for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
  };
  std::vector<unsigned char> data(5000);
  uint64_t x = 88172645463325252ull;
  for (unsigned char& c : data) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<unsigned char>(x);
  }
  for (size_t bytes : {size_t(0), size_t(63), size_t(64), size_t(255), size_t(256), size_t(257), size_t(271),
                       size_t(320), size_t(1000), size_t(4093)})
    for (size_t at : {size_t(0), size_t(1), size_t(7)})
      for (uint32_t start : {0u, 0xcbf43926u}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes at " + std::to_string(at));
        EXPECT_EQ(crc32_update(start, data.data() + at, bytes), bitwise(start, data.data() + at, bytes));
      }
}

}  // namespace
