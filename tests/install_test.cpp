// cmake --install into a prefix of the test's own: everything it writes
// (install_manifest*.txt lists it) lies under the prefix, or under DESTDIR
// as .ci/run stages the package, the installed programs run, and the Python package imports from the
// folder the install prints, with nothing of the build folder on the path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "tests/test_util.h"

namespace {

const std::string kBuild = MWC_BUILD_DIR;
const std::string kCmake = MWC_CMAKE_COMMAND;
const std::string kPython = MWC_PYTHON_EXECUTABLE;  // empty when the package is not built

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The folder of "-- Python package mwc: DIR/mwc" in the install's output.
std::string printed_python_dir(const std::string& out) {
  const std::string head = "-- Python package mwc: ";
  for (const std::string& line : lines_of(out))
    if (line.compare(0, head.size(), head) == 0 && line.size() > head.size() + 4 &&
        line.compare(line.size() - 4, 4, "/mwc") == 0)
      return line.substr(head.size(), line.size() - head.size() - 4);
  return "";
}

struct Install_case {
  const char* name;
  bool destdir;           // DESTDIR=ROOT and the default prefix, as .ci/run stages it
  bool python_only;       // --component python
  const char* manifest;   // in the build folder
};

void PrintTo(const Install_case& c, std::ostream* os) { *os << c.name; }

class Install : public ::testing::TestWithParam<Install_case> {};

TEST_P(Install, WritesOnlyUnderItsRootAndTheResultRuns) {
  const Install_case& c = GetParam();
  if (c.python_only && kPython.empty()) GTEST_SKIP() << "the Python package is not built";
  const std::string root = temp_dir();
  std::vector<std::string> args = {"--install", kBuild};
  std::vector<std::string> env;
  if (c.destdir) env.push_back("DESTDIR=" + root);
  else args.insert(args.end(), {"--prefix", root});
  if (c.python_only) args.insert(args.end(), {"--component", "python"});
  Run_options options;
  options.env = env;
  const Run_output install = run_program(kCmake, args, options);
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  const std::vector<std::string> written = lines_of(read_file(kBuild + "/" + c.manifest));
  ASSERT_FALSE(written.empty());
  for (const std::string& path : written) {
    // the manifest of a staged install lists the paths without DESTDIR
    if (c.destdir) {
      EXPECT_TRUE(exists(root + path)) << root + path;
    } else {
      EXPECT_EQ(path.compare(0, root.size() + 1, root + "/"), 0) << path << " is outside " << root;
      EXPECT_TRUE(exists(path)) << path;
    }
  }

  if (!c.python_only) {
    for (const char* program : {"mwc", "mwc-convert", "mwc-check", "mwc-reduce", "mwc-gen", "mwc-exact"})
      EXPECT_TRUE(exists(root + "/bin/" + program)) << program;
    const Run_output run = run_program(root + "/bin/mwc", {data_path("bio-yeast.txt"), "1", "1", "1", "64"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("the best found clique has weight 629\n"), std::string::npos) << run.out;
  }

  const std::string site = printed_python_dir(install.out);
  if (kPython.empty()) {
    EXPECT_EQ(site, "") << install.out;
  } else {
    ASSERT_EQ(site.compare(0, root.size() + 1, root + "/"), 0) << install.out;
    Run_options python;
    python.env = {"PYTHONPATH=" + site, "PYTHONDONTWRITEBYTECODE=1", "PYTHONNOUSERSITE=1"};
    const Run_output imported = run_program(
        kPython,
        {"-c", "import mwc, sys; print(mwc.__file__); print(mwc.max_weight_clique(mwc.read(sys.argv[1])))",
         data_path("bio-yeast.txt")},
        python);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, site + "/mwc/__init__.py\n([32, 380, 439, 539, 674, 959], 629)\n");
  }
  remove_tree(root);
}

INSTANTIATE_TEST_SUITE_P(Prefixes, Install,
                         ::testing::Values(Install_case{"Prefix", false, false, "install_manifest.txt"},
                                           Install_case{"DestdirPython", true, true,
                                                        "install_manifest_python.txt"}),
                         [](const ::testing::TestParamInfo<Install_case>& info) { return info.param.name; });

}  // namespace
