// The format readers' memory rule: reading takes memory in proportion to
// the bytes read, whatever a header declares, however large the vertex
// numbers, however long a line, and a binary file ends at its first NUL.
// Each hostile file is read under an address space limit far below what a
// reader sized by the file's numbers would ask for: by mwc-convert (a
// program run) and by read_graph() (mwc-exact --format, mwc.read), in a
// child process. The long lines and zero runs are gzip files made here, a
// few hundred KiB that unpack to 128 MiB each.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "tests/test_util.h"

namespace {

const std::string kConvert = MWC_CONVERT_BINARY;

// mwc-convert runs in some 12 MiB of address space; every case here would
// take gigabytes if a count or an id sized an array, and a long line or a
// run of zeros at least the 128 MiB of itself.
constexpr long kLimit = long(64) << 20;
constexpr size_t kUnpacked = size_t(128) << 20;

// A gzip file of `head`, then `fill` bytes of `c`, then `tail`.
std::string gzip_file(const std::string& dir, const std::string& name, const std::string& head, char c,
                      size_t fill, const std::string& tail) {
  const std::string path = dir + "/" + name;
  gzFile f = gzopen(path.c_str(), "wb1");
  EXPECT_NE(f, nullptr);
  if (!f) return path;
  const std::string block(size_t(1) << 20, c);
  bool ok = gzwrite(f, head.data(), unsigned(head.size())) == int(head.size());
  for (size_t done = 0; ok && done < fill; done += block.size())
    ok = gzwrite(f, block.data(), unsigned(block.size())) == int(block.size());
  ok = ok && (tail.empty() || gzwrite(f, tail.data(), unsigned(tail.size())) == int(tail.size()));
  EXPECT_EQ(gzclose(f), Z_OK);
  EXPECT_TRUE(ok);
  return path;
}

std::string plain_file(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
  }
  return path;
}

struct Hostile {
  const char* what;
  std::string path;
  std::vector<std::string> options;  // mwc-convert's, before the path
  Format format;                     // for read_graph
  Weight_option weights;
  std::string says;  // in the error; for a file read in full (status 0), in the output
  bool reads = false;
};

class ReadMemory : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: an address space limit cannot "
                    "bound the reading under it";
#endif
    dir_ = temp_dir();
    const std::string w12 = plain_file(dir_, "w12.txt", "1 5\n2 5\n");
    const std::string w1 = plain_file(dir_, "w1.txt", "1 5\n");
    auto file_weights = [](const std::string& p) {
      Weight_option w;
      w.source = Weight_source::file;
      w.path = p;
      return w;
    };
    const Weight_option automatic;
    const std::string mm = "%%MatrixMarket matrix coordinate pattern symmetric\n";
    cases_ = {
        {"a DIMACS count of 2 x 10^9 and one weight line",
         plain_file(dir_, "weights.clq", "p edge 2000000000 1\nv 1 1\n"), {}, Format::dimacs, automatic,
         ": vertex 2 has no weight line"},
        {"DIMACS weight lines at the top of a huge count",
         plain_file(dir_, "far.clq", "p edge 2000000000 0\nn 2000000000 7\nn 1999999999 7\n"), {}, Format::dimacs,
         automatic, ": vertex 1 has no weight line"},
        {"a METIS count of 2 x 10^9 and two vertex lines",
         plain_file(dir_, "count.graph", "2000000000 1\n2\n1\n"), {}, Format::metis, automatic,
         ":3: only 2 vertex lines, the header says 2000000000"},
        {"a METIS count with vertex weights",
         plain_file(dir_, "weights.graph", "2000000000 0 010\n5\n"), {}, Format::metis, automatic,
         ":2: only 1 vertex lines, the header says 2000000000"},
        {"a renumbered Matrix Market file declaring 2 x 10^9 rows, weights from a file",
         plain_file(dir_, "rows.mtx", mm + "2000000000 2000000000 1\n2 1\n"), {"--renumber", "--weights=file:" + w12},
         Format::mtx, automatic, "w12.txt: no weight for vertex 3"},
        {"an edge list whose one edge names id 2 x 10^9, weights from a file",
         plain_file(dir_, "far.txt", "1 2000000000\n"), {"--weights=file:" + w1}, Format::edgelist,
         file_weights(w1), "w1.txt: no weight for vertex 2000000000"},
        {"an entry count of 4 x 10^12", plain_file(dir_, "entries.mtx", mm + "3 3 4000000000000\n1 2\n"), {},
         Format::mtx, automatic, "p edge 3 1\nv 1 2\nv 2 3\nv 3 4\ne 1 2\n", true},
        {"a 128 MiB edge-list line after its two ids",
         gzip_file(dir_, "long.txt", "1 2 ", 'x', kUnpacked, "\n3 4\n"), {}, Format::edgelist, automatic,
         "\ne 1 2\ne 3 4\n", true},
        {"a DIMACS edge line with 128 MiB of blanks between its ids",
         gzip_file(dir_, "blanks.clq", "p edge 2 1\ne 1 ", ' ', kUnpacked, "2\n"), {}, Format::dimacs, automatic,
         "p edge 2 1\nv 1 2\nv 2 3\ne 1 2\n", true},
        {"a METIS line of 128 MiB of blanks before its neighbor",
         gzip_file(dir_, "blanks.graph", "2 1\n", ' ', kUnpacked, "2\n1\n"), {}, Format::metis, automatic,
         "p edge 2 1\nv 1 2\nv 2 3\ne 1 2\n", true},
        {"a token of 128 MiB", gzip_file(dir_, "token.txt", "1 ", '7', kUnpacked, "\n"), {}, Format::edgelist,
         automatic, ":1: a token of more than 4194304 bytes"},
        {"128 MiB of zero bytes, gzipped", gzip_file(dir_, "zeros.txt", "", '\0', kUnpacked, ""), {},
         Format::edgelist, automatic, ":1: NUL byte in the file"},
        {"/dev/zero", "/dev/zero", {}, Format::edgelist, automatic, "/dev/zero:1: NUL byte in the file"},
        {"a NUL byte after a good line",
         plain_file(dir_, "nul.mtx", mm + "2 2 1\n1 2" + std::string(1, '\0') + "\n"), {}, Format::mtx, automatic,
         ":3: NUL byte in the file"},
    };
  }
  void TearDown() override {
    if (!dir_.empty()) remove_tree(dir_);
  }

  std::string dir_;
  std::vector<Hostile> cases_;
};

TEST_F(ReadMemory, MwcConvertUnderAnAddressSpaceLimit) {
  for (const Hostile& c : cases_) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.options;
    args.push_back(c.path);
    Run_options o;
    o.address_space_limit = kLimit;
    const Run_output r = run_program(kConvert, args, o);
    if (c.reads) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("out of memory"), std::string::npos) << r.err;
    }
  }
}

// read_graph() in a child process under the limit; what it returns comes
// back through a pipe ("ok" or the error).
std::string read_graph_limited(const std::string& path, Format format, const Weight_option& weights, long limit) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    struct rlimit l{rlim_t(limit), rlim_t(limit)};
    setrlimit(RLIMIT_AS, &l);
    Graph g;
    std::string error;
    const std::string said = read_graph(path, format, weights, g, error) ? "ok" : error;
    ssize_t wrote = write(fds[1], said.data(), said.size());
    _exit(wrote == ssize_t(said.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string said;
  char buf[4096];
  for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child died: status " + std::to_string(status);
  return said;
}

TEST_F(ReadMemory, ReadGraphUnderAnAddressSpaceLimit) {
  for (const Hostile& c : cases_) {
    if (!c.options.empty() && c.options[0] == "--renumber") continue;  // mwc-convert's alone
    SCOPED_TRACE(c.what);
    const std::string said = read_graph_limited(c.path, c.format, c.weights, kLimit);
    if (c.reads) {
      EXPECT_EQ(said, "ok");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
  // A header's count of vertices no line names is a graph of that many
  // isolated vertices: refused when the memory cannot hold it, never a crash.
  SCOPED_TRACE("a DIMACS count of 2 x 10^9 and no lines");
  const std::string empty = plain_file(dir_, "empty.clq", "p edge 2000000000 0\n");
  const std::string said = read_graph_limited(empty, Format::dimacs, Weight_option(), kLimit);
  EXPECT_TRUE(said.find("vertex count 2000000000 is too large to allocate") != std::string::npos ||
              said.find("out of memory while loading the graph") != std::string::npos)
      << said;
}

}  // namespace
