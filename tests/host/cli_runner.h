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

}  // namespace stockloc::testing_host
