/*
 * Writes a readable record of ODBC statements to a private trace file. create_trace_file checks,
 * empties and restricts the file; the Writer then installs a recording layer, receives the
 * recorded statements through statement() and appends each as one block of text. A failed write
 * does not stop the run: it is reported once and kept in a process-wide flag. A StatementTrace is
 * reachable through active_trace() while it lives, and its end removes the layer before the file
 * is closed.
 */
#include "host/session/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "host/calls/failure.h"
#include "interposer/odbc_layer.h"
#include "interposer/statement_recorder.h"

namespace stockloc::host {

namespace {

StatementTrace* g_active = nullptr;
// Set by the first failed write and not cleared here, so it outlives the trace that failed.
std::atomic<bool> g_write_failed{false};

// Why `status` is no file for a trace, or nothing: a trace is a regular file of its own.
std::optional<std::string> not_a_trace_file(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
  if (S_ISFIFO(status.st_mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
    return "it is a device, not a regular file";
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  // The count includes the path itself: a count of 3 is reported as 2 other links.
  if (status.st_nlink > 1)
    return "it has " + std::to_string(status.st_nlink - 1) +
           " other hard link(s): emptying it would empty them";
  return std::nullopt;
}

std::string result_name(SQLRETURN r) {
  switch (r) {
    case SQL_SUCCESS:
      return "SQL_SUCCESS";
    case SQL_SUCCESS_WITH_INFO:
      return "SQL_SUCCESS_WITH_INFO";
    case SQL_NO_DATA:
      return "SQL_NO_DATA";
    case SQL_ERROR:
      return "SQL_ERROR";
    case SQL_INVALID_HANDLE:
      return "SQL_INVALID_HANDLE";
    case SQL_STILL_EXECUTING:
      return "SQL_STILL_EXECUTING";
    case SQL_NEED_DATA:
      return "SQL_NEED_DATA";
    default:
      return std::to_string(r);
  }
}

std::string milliseconds(std::uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(ns) / 1e6);
  return text;
}

// A null prints as bare NULL, so it differs from the text 'NULL'; a quote inside is doubled,
// O'Brien giving 'O''Brien'.
std::string quoted(const std::optional<std::string>& value) {
  if (!value) return "NULL";
  std::string text = "'";
  for (char c : *value) {
    if (c == '\'') text += '\'';
    text += c;
  }
  return text + "'";
}

}  // namespace

int create_trace_file(const std::string& option, const std::string& path) {
  // The code after each refuse() counts on usage_error not returning, which is why an open
  // descriptor is closed before it.
  const auto refuse = [&](const std::string& reason) {
    usage_error("--" + option + ": cannot write " + path + ": " + reason);
  };
  // What is there already is looked at before it is opened (opening a FIFO for writing waits
  // for a reader, a device may act on being opened), and again once it is open, emptied only
  // then.
  struct stat status {};
  // A failing lstat is no refusal: a missing file is created by the open below, and another error
  // is left for that open to report.
  if (lstat(path.c_str(), &status) == 0)
    if (const auto reason = not_a_trace_file(status)) refuse(*reason);
  // O_NOFOLLOW turns down a link put there since the lstat, and O_NONBLOCK keeps the open from
  // hanging on a FIFO that was.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) refuse(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
  std::optional<std::string> reason;
  if (fstat(fd, &status) != 0)
    reason = std::strerror(errno);
  else
    reason = not_a_trace_file(status);
  if (!reason && ftruncate(fd, 0) != 0) reason = std::strerror(errno);
  // O_NONBLOCK was wanted for the open alone; the writes that follow use an ordinary blocking
  // descriptor.
  if (!reason && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    reason = std::strerror(errno);
  if (reason) {
    close(fd);
    refuse(*reason);
  }
  // An existing file keeps its mode through O_CREAT: make it the trace's.
  if (fchmod(fd, 0600) != 0) {
    close(fd);
    usage_error("--" + option + ": cannot make " + path + " private: " + std::strerror(errno));
  }
  return fd;
}

class StatementTrace::Writer final : public interposer::StatementSink {
 public:
  // Takes over fd: fclose in the destructor closes it, or the branch below when fdopen gave no
  // stream to own it. The layer is installed last, once there is a file to write to.
  Writer(int fd, std::string path)
      : path_(std::move(path)), file_(fdopen(fd, "w")), recorder_(interposer::installed(), *this) {
    if (!file_) {
      close(fd);
      usage_error("--trace: cannot write the trace");
    }
    installed_.emplace(recorder_);
  }
  ~Writer() override {
    // The order matters: the layer goes first so that no new calls reach the recorder, then the
    // flush, whose statements still need the open file.
    installed_.reset();
    recorder_.flush();
    if (std::fclose(file_) != 0) failed(errno);
  }

  // Builds the whole block before the single write, so blocks of different threads do not mix. The
  // number is taken under an earlier lock, so statement 2 may stand before statement 1.
  void statement(const interposer::RecordedStatement& s) override {
    std::ostringstream out;
    out << "-- statement " << next_number() << " (thread " << thread_number() << "), "
        << milliseconds(s.elapsed_ns) << ", " << s.rows.size() << " row"
        << (s.rows.size() == 1 ? "" : "s") << (s.failed() ? ", FAILED" : "") << "\n";
    out << (s.text.empty() ? "(never executed)" : s.display()) << "\n";
    for (const interposer::CallResult& call : s.calls)
      out << "   " << odbc_function_name(call.function) << " " << result_name(call.result) << " "
          << milliseconds(call.elapsed_ns) << "\n";
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
      out << "   row " << i + 1 << ":";
      for (std::size_t c = 0; c < s.rows[i].size(); ++c)
        out << (c == 0 ? " " : ", ") << quoted(s.rows[i][c]);
      out << "\n";
    }
    write(out.str());
  }

  // Flushed after every block, so the file is current while the run goes on. The mutex is not
  // recursive: next_number and thread_number must not be called with it held.
  void write(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0)
      failed(errno);
  }

 private:
  std::size_t next_number() {
    std::lock_guard lock(mutex_);
    return ++statements_;
  }
  // Numbers threads from 1 in the order they first report a statement; a later thread that is
  // given an ended thread's id shares its number.
  std::size_t thread_number() {
    std::lock_guard lock(mutex_);
    const auto id = std::this_thread::get_id();
    for (std::size_t i = 0; i < threads_.size(); ++i)
      if (threads_[i] == id) return i + 1;
    threads_.push_back(id);
    return threads_.size();
  }

  // Says once on standard error that the trace lacks what follows, and marks the run.
  void failed(int error) {
    // exchange returns the old value, so of several threads failing together only one prints.
    if (g_write_failed.exchange(true)) return;
    std::fprintf(stderr, "stockloc: --trace: cannot write %s: %s (the trace is incomplete)\n",
                 path_.c_str(), std::strerror(error));
  }

  std::string path_;
  std::FILE* file_;
  std::mutex mutex_;
  std::size_t statements_ = 0;
  std::vector<std::thread::id> threads_;
  interposer::StatementRecorder recorder_;
  std::optional<interposer::ScopedLayer> installed_;
};

StatementTrace::StatementTrace(const std::string& path)
    : writer_(std::make_unique<Writer>(create_trace_file("trace", path), path)) {
  g_active = this;
}

StatementTrace::~StatementTrace() {
  // Withdrawn before the writer goes, so active_trace() does not hand out a trace that is shutting
  // down.
  g_active = nullptr;
  writer_.reset();
}

void StatementTrace::note(const std::string& text) { writer_->write("-- " + text + "\n"); }

StatementTrace* active_trace() { return g_active; }

bool trace_write_failed() { return g_write_failed; }

}  // namespace stockloc::host
