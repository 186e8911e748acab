#include "tests/test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "driver/run.h"
#include "graph/reader.h"

std::string data_path(const std::string& name) { return std::string(MWC_TEST_DATA) + "/" + name; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string temp_file(const std::string& text) {
  char name[] = "/tmp/mwc-test-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t k = write(fd, text.data() + done, text.size() - done);
    if (k <= 0) break;
    done += size_t(k);
  }
  close(fd);
  return name;
}

Run_output capture_output(const std::function<int()>& body) {
  std::stringstream out, err;
  std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
  Run_output r;
  r.status = body();
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

Run_output run_in_process(const std::vector<std::string>& args, int64_t try_limit) {
  std::vector<const char*> argv{"mwc"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return capture_output([&] { return run_main(int(argv.size()) - 1, argv.data(), try_limit); });
}

Run_output run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& stdin_text) {
  const std::string in_path = temp_file(stdin_text);
  const std::string out_path = temp_file(""), err_path = temp_file("");
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  Run_output r;
  r.peak_rss_kb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  unlink(in_path.c_str());
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

std::string mask_time(const std::string& out) {
  const size_t first = out.find(' ');
  const size_t second = out.find(' ', first + 1);
  const size_t third = out.find(' ', second + 1);
  if (third == std::string::npos) return out;
  return out.substr(0, second + 1) + "*" + out.substr(third);
}

void load_text(const std::string& text) {
  reset_all_state();
  const std::string path = temp_file(text);
  const Load_report r = load_graph(path);
  unlink(path.c_str());
  ASSERT_EQ(r.status, Load_status::ok) << r.error;
}
