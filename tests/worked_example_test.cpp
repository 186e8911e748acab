// The worked examples of README.md, as a reader would copy them: every
// block between "<!-- worked-example -->" and "<!-- /worked-example -->"
// is run command by command ("    $ COMMAND" lines) by the shell, in a
// fresh folder where tests/ is the repository's tests/ and the built
// programs are on PATH. Each command must exit 0 and print (standard output
// and error, as a terminal shows them) the lines shown under it, where
// "..." stands for any text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/test_util.h"

namespace {

const std::string kSource = MWC_SOURCE_DIR;
const std::string kPath = MWC_PROGRAM_DIRS;  // the programs' folders, ':' between them

struct Command {
  std::string text;
  std::vector<std::string> shown;  // the output under it
};

// The commands of each marked block of the file's text.
std::vector<std::vector<Command>> worked_examples(const std::string& text) {
  std::vector<std::vector<Command>> blocks;
  std::istringstream in(text);
  bool inside = false;
  bool output = false;  // the lines now are the last command's output
  for (std::string line; std::getline(in, line);) {
    if (line.find("<!-- worked-example") == 0) {
      inside = true;
      blocks.emplace_back();
      continue;
    }
    if (line.find("<!-- /worked-example") == 0) {
      inside = output = false;
      continue;
    }
    if (!inside) continue;
    if (line.compare(0, 6, "    $ ") == 0) {
      blocks.back().push_back({line.substr(6), {}});
      output = true;
    } else if (output && line.compare(0, 4, "    ") == 0) {
      blocks.back().back().shown.push_back(line.substr(4));
    } else {
      output = false;
    }
  }
  return blocks;
}

// Whether line is pattern, each "..." of which stands for any text.
bool matches(const std::string& pattern, const std::string& line) {
  const size_t dots = pattern.find("...");
  if (dots == std::string::npos) return pattern == line;
  if (line.compare(0, dots, pattern, 0, dots) != 0) return false;
  const std::string rest = pattern.substr(dots + 3);
  for (size_t at = dots; at <= line.size(); ++at)
    if (matches(rest, line.substr(at))) return true;
  return false;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(WorkedExample, PatternsMatchAsTheyShould) {
  EXPECT_TRUE(matches("optimum 7656", "optimum 7656"));
  EXPECT_FALSE(matches("optimum 7656", "optimum 76560"));
  EXPECT_TRUE(matches("1017 1022 ...", "1017 1022 1045 1051"));
  EXPECT_TRUE(matches("1 ... h ...", "1 7656 0.04 945 h 108998 14"));
  EXPECT_FALSE(matches("1 ... x ...", "1 7656 0.04 945 h 108998 14"));
  EXPECT_FALSE(matches("a...b", "a"));
}

TEST(WorkedExample, TheReadmeCommandsRunAndPrintWhatItShows) {
  const std::vector<std::vector<Command>> blocks = worked_examples(read_file(kSource + "/README.md"));
  ASSERT_FALSE(blocks.empty()) << "no <!-- worked-example --> block in README.md";
  const char* path = std::getenv("PATH");
  for (size_t b = 0; b < blocks.size(); ++b) {
    ASSERT_FALSE(blocks[b].empty()) << "block " << b + 1 << " has no \"    $ \" command";
    const std::string dir = temp_dir();
    ASSERT_EQ(symlink((kSource + "/tests").c_str(), (dir + "/tests").c_str()), 0);
    Run_options options;
    options.env = {"PATH=" + kPath + ":" + (path ? path : "/usr/bin:/bin")};
    for (const Command& c : blocks[b]) {
      SCOPED_TRACE("README.md, worked example " + std::to_string(b + 1) + ": $ " + c.text);
      const Run_output r = run_program("/bin/sh", {"-c", "cd '" + dir + "' && { " + c.text + "\n} 2>&1"}, options);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      const std::vector<std::string> got = lines_of(r.out);
      bool same = got.size() == c.shown.size();
      for (size_t i = 0; same && i < got.size(); ++i) same = matches(c.shown[i], got[i]);
      if (!same) {
        std::string shown;
        for (const std::string& line : c.shown) shown += line + "\n";
        ADD_FAILURE() << "the README shows:\n" << shown << "the command printed:\n" << r.out;
      }
    }
    unlink((dir + "/tests").c_str());  // the link only, before the folder goes
    remove_tree(dir);
  }
}

}  // namespace
