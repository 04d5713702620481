/*
 * Runs the service executable as a child process, with its standard output on a pipe and its
 * standard error in a temporary file. The constructor blocks until the first output line gives the
 * port. stop() ends and reaps the child, and the destructor calls it if that has not happened yet,
 * then removes the file.
 */
#include "tests/serve/service_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace stockloc::testing_serve {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Folds a wait status into one number, as shells do: exit code 3 gives 3, and death by SIGTERM
// (15) gives 143.
int exit_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ServiceProcess::ServiceProcess(std::vector<std::string> options,
                               std::map<std::string, std::string> environment) {
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto equals = entry.find('=');
    // Splits at the first '=' only, so "A=b=c" becomes A with the value "b=c".
    if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  // Applied after the inherited variables, so the caller's value wins for a name in both.
  for (auto& [key, value] : environment) variables[key] = value;
  std::vector<std::string> env_text;
  for (const auto& [key, value] : variables) env_text.push_back(key + "=" + value);
  std::vector<char*> envp;
  // These pointers refer into env_text, which must not change until posix_spawn has returned.
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = {STOCKLOC_EXE, "serve", "--listen", "127.0.0.1:0"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  error_path_ = "/tmp/stockloc-serve-err-XXXXXX";
  // mkstemp replaces the X's in place, so error_path_ then holds the real name, which the child
  // opens again.
  const int error_fd = mkstemp(error_path_.data());
  if (error_fd < 0) throw std::runtime_error("mkstemp failed");
  close(error_fd);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, error_path_.c_str(), O_WRONLY | O_TRUNC, 0);
  const int spawned = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds this write end, read would never report end of file for a child that
  // exits silently.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }

  // "stockloc serve: listening on http://127.0.0.1:PORT ..."
  std::string printed;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(n));
    if (printed.find('\n') != std::string::npos) break;
  }
  close(out[0]);  // the service writes one more line when it stops: SIGPIPE is ignored there
  const std::string marker = "listening on http://127.0.0.1:";
  const std::size_t at = printed.find(marker);
  if (at == std::string::npos) {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    throw std::runtime_error("stockloc serve did not start: " + printed + slurp(error_path_));
  }
  // stoi stops at the first non-digit, so "40123 ..." gives 40123.
  port_ = std::stoi(printed.substr(at + marker.size()));
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) stop();
  unlink(error_path_.c_str());
}

int ServiceProcess::stop() {
  // A repeated call returns the stored status and signals nothing, since a reaped pid may be
  // reused.
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  status_ = exit_status(status);
  return status_;
}

std::string ServiceProcess::errors() const { return slurp(error_path_); }

}  // namespace stockloc::testing_serve
