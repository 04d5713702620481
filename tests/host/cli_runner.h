// Running a program as a user would: arguments, environment, standard input, and what it
// printed and how it ended.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace stockloc::testing_host {

struct RunResult {
  int status = -1;  // the exit status; 128 + signal when a signal ended it
  std::string out;
  std::string err;
};

struct RunOptions {
  std::map<std::string, std::string> environment;  // set on top of the test's own
  std::string input;                               // standard input
  bool stderr_terminal = false;  // standard error on a pseudo-terminal (err gets what it shows)
};

inline RunOptions with_input(std::string input, bool stderr_terminal = false) {
  RunOptions options;
  options.input = std::move(input);
  options.stderr_terminal = stderr_terminal;
  return options;
}
inline RunOptions with_environment(std::map<std::string, std::string> environment) {
  RunOptions options;
  options.environment = std::move(environment);
  return options;
}

RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

// A program that runs while the test talks to it: its standard input and output are pipes,
// its standard error goes to a file read at the end.
class Process {
 public:
  Process(const std::vector<std::string>& argv,
          const std::map<std::string, std::string>& environment = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  void write(const std::string& text);
  void close_input();
  // Waits until the program has printed `count` lines in all (or ended); returns them all.
  std::vector<std::string> lines(std::size_t count);
  // Closes its input, waits for the end; out holds every line printed.
  RunResult finish();
  // Whether it has ended (then it is reaped; the destructor kills it with SIGKILL otherwise).
  bool ended();

 private:
  bool read_some(int timeout_ms);

  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string err_path_;
  std::string out_text_;
};

}  // namespace stockloc::testing_host
