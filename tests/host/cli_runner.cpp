/*
 * Starts programs with posix_spawn and collects their output and exit status for the tests. A
 * one-shot run feeds input from a temporary file and reads the output back once the program has
 * ended, while a Process keeps pipes open so that a test can write, wait for lines and write
 * again. Both build the child's environment the same way and report a signal as 128 plus its
 * number. A Process gathers output in one growing buffer, which is filled only while a call waits
 * for lines or for the end.
 */
#include "tests/host/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace stockloc::testing_host {

namespace {

// The caller owns the file and must unlink it. mkstemp replaces the X's in place, so path holds
// the real name afterwards.
std::string temporary_file(const std::string& content) {
  std::string path = "/tmp/stockloc-cli-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return path;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The environment of the test with `extra` set on top, as posix_spawn takes it.
struct Environment {
  explicit Environment(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> environment;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const auto equals = entry.find('=');
      if (equals != std::string::npos)
        environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    // Applied after the inherited variables, so an entry in extra replaces one of the same name.
    for (const auto& [key, value] : extra) environment[key] = value;
    for (const auto& [key, value] : environment) text.push_back(key + "=" + value);
    // Taken only once text is complete: a push_back that reallocates would move the strings and
    // leave earlier pointers dangling. The object must therefore outlive the spawn call.
    for (std::string& entry : text) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> text;
  std::vector<char*> pointers;
};

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& environment) {
  Environment env(environment);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);
  int input[2];
  int output[2];
  // Close-on-exec: no other program the test starts (a server) may hold them open.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  err_path_ = temporary_file("");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not inherit close-on-exec, so the child keeps descriptors 0 and 1
  // while the original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), env.pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. If it kept output[1] open, reading would never reach the
  // end of output after the child exits.
  close(input[0]);
  close(output[1]);
  if (spawned != 0) throw std::runtime_error("cannot run " + argv.front());
  pid_ = pid;
  in_ = input[1];
  out_ = output[0];
}

// pid_ is -1 once the child has been reaped, so a process number that the system may have reused
// is not signalled.
Process::~Process() {
  close_input();
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (!err_path_.empty()) unlink(err_path_.c_str());
}

// A pipe may accept only part of the text, so the loop continues from the first byte not yet
// taken.
void Process::write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
    if (n <= 0) throw std::runtime_error("the program closed its input");
    done += static_cast<std::size_t>(n);
  }
}

void Process::close_input() {
  if (in_ >= 0) close(in_);
  // Makes a second call harmless: finish closes the input and the destructor calls this again.
  in_ = -1;
}

// False means that no more output will come. A timeout returns true, so callers keep waiting.
bool Process::read_some(int timeout_ms) {
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(out_, buffer, sizeof buffer);
  if (n <= 0) return false;  // the end of its output
  out_text_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::vector<std::string> Process::lines(std::size_t count) {
  // A safety bound against a hung program, not a measurement: two minutes.
  for (int waited = 0; waited < 120000; waited += 50) {
    // Counts over everything read since the start, not since the last call: after lines(1), the
    // next answer is awaited with lines(2).
    if (static_cast<std::size_t>(std::count(out_text_.begin(), out_text_.end(), '\n')) >= count)
      break;
    if (!read_some(50)) break;
  }
  std::vector<std::string> result;
  std::istringstream in(out_text_);
  // The result may hold more than count lines, and its last one may still lack its newline.
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

RunResult Process::finish() {
  // A program that reads until end of input ends only after this, so it must come before the wait.
  close_input();
  // Until the end of its output (a safety bound of ten minutes against a hung program).
  for (int waited = 0; waited < 600000 && read_some(100); waited += 100) {
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  RunResult result;
  // For example, a program killed by SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = out_text_;
  result.err = slurp(err_path_);
  return result;
}

bool Process::ended() {
  if (pid_ <= 0) return true;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  pid_ = -1;
  return true;
}

// posix_spawn does not search PATH, so argv must start with a path to the program. Output goes to
// files, so the child cannot block on a full pipe while the parent simply waits.
RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
  const std::string in_path = temporary_file(options.input);
  const std::string out_path = temporary_file("");
  const std::string err_path = temporary_file("");

  Environment environment(options.environment);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  int terminal = -1;
  std::string terminal_name;
  if (options.stderr_terminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
      throw std::runtime_error("no pseudo-terminal");
    terminal_name = ptsname(terminal);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_TRUNC, 0);
  if (options.stderr_terminal)
    posix_spawn_file_actions_addopen(&actions, 2, terminal_name.c_str(), O_RDWR | O_NOCTTY, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environment.pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run " + argv.front());

  RunResult result;
  int wait_status = 0;
  if (options.stderr_terminal) {
    // Read the terminal while the program runs, so that it never blocks on a full buffer.
    bool exited = false;
    for (;;) {
      pollfd p{terminal, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n > 0) {
          result.err.append(buffer, static_cast<std::size_t>(n));
          continue;
        }
      }
      // Tested only when a round brought no data. After the exit is noticed, the loop polls again
      // and so drains what the program printed last.
      if (exited) break;
      exited = waitpid(pid, &wait_status, WNOHANG) == pid;
    }
    close(terminal);
  } else {
    // A signal that interrupts the wait is no result, so the wait is repeated.
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    result.err = slurp(err_path);
  }
  result.out = slurp(out_path);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  for (const std::string& path : {in_path, out_path, err_path}) unlink(path.c_str());
  return result;
}

}  // namespace stockloc::testing_host
