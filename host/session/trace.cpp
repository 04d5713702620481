#include "host/session/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/calls/failure.h"
#include "interposer/odbc_layer.h"
#include "interposer/statement_recorder.h"

namespace stockloc::host {

namespace {

StatementTrace* g_active = nullptr;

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
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const std::string reason = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    usage_error("--" + option + ": cannot write " + path + ": " + reason);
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
  explicit Writer(int fd) : file_(fdopen(fd, "w")), recorder_(interposer::installed(), *this) {
    if (!file_) {
      close(fd);
      usage_error("--trace: cannot write the trace");
    }
    installed_.emplace(recorder_);
  }
  ~Writer() override {
    installed_.reset();
    recorder_.flush();
    std::fclose(file_);
  }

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

  void write(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

 private:
  std::size_t next_number() {
    std::lock_guard lock(mutex_);
    return ++statements_;
  }
  std::size_t thread_number() {
    std::lock_guard lock(mutex_);
    const auto id = std::this_thread::get_id();
    for (std::size_t i = 0; i < threads_.size(); ++i)
      if (threads_[i] == id) return i + 1;
    threads_.push_back(id);
    return threads_.size();
  }

  std::FILE* file_;
  std::mutex mutex_;
  std::size_t statements_ = 0;
  std::vector<std::thread::id> threads_;
  interposer::StatementRecorder recorder_;
  std::optional<interposer::ScopedLayer> installed_;
};

StatementTrace::StatementTrace(const std::string& path)
    : writer_(std::make_unique<Writer>(create_trace_file("trace", path))) {
  g_active = this;
}

StatementTrace::~StatementTrace() {
  g_active = nullptr;
  writer_.reset();
}

void StatementTrace::note(const std::string& text) { writer_->write("-- " + text + "\n"); }

StatementTrace* active_trace() { return g_active; }

}  // namespace stockloc::host
