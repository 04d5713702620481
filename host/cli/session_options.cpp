/*
 * Defines the options that belong to the session and turns the parsed ones into a SessionOptions.
 * read_session_options first settles where the connection comes from, either one option or the
 * environment, because the check of the driver manager's trace needs the final connection string.
 * Trace, timeout, cache and output settings follow. Contradictions and bad values end in
 * usage_error, so no half-read options are returned.
 */
#include "host/cli/session_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "db/connection_string.h"
#include "host/calls/failure.h"
#include "host/calls/text.h"

namespace stockloc::host {

const std::vector<OptionSpec>& convention_options() {
  static const std::vector<OptionSpec> options = {
      {"help", "", "show the options of the command (also -h)"},
      {"version", "", "show the version of stockloc"},
  };
  return options;
}

const std::vector<OptionSpec>& session_options() {
  // Built on the first call and kept, so references to the table stay valid. The command line's
  // search for the command uses it too, stepping over the next word after an option with an
  // argument text; that text must therefore be empty exactly for switches.
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> own = {
        {"connect", "STRING",
         "ODBC connection string (else STOCKLOC_CONNECT, STOCKLOC_DSN, else the embedded sample "
         "database); a password here is seen by every user in ps: use --connect-file or "
         "STOCKLOC_CONNECT"},
        {"dsn", "NAME", "ODBC data source name"},
        {"connect-file", "FILE",
         "read the connection string from FILE (one line; # starts a comment), which only its "
         "owner may read (chmod 600)"},
        {"trace", "FILE",
         "write every statement to FILE: the text with its bound values, each ODBC call's "
         "result and time, the rows fetched (mode 0600)"},
        {"odbc-trace", "FILE",
         "write the driver manager's own trace of every ODBC call to FILE (refused when the "
         "connection string holds a password, which it would write as it is)"},
        {"odbc-trace-secrets", "", "let --odbc-trace write a password in clear all the same"},
        {"timeout", "SECONDS",
         "a statement of the entries that runs longer fails (a failed read, 09999)"},
        {"statement-cache", "on|off",
         "keep each statement of the entries prepared on the connection between calls "
         "(default: on)"},
        {"suite-root", "DIR", "the folder that holds PGMS/ (default: found beside the executable)"},
        {"json", "", "one JSON object per result, on one line"},
        {"csv", "", "CSV: a header line, then one line per result"},
        {"quiet", "", "print no results: the exit status answers"},
    };
    own.insert(own.end(), convention_options().begin(), convention_options().end());
    return own;
  }();
  return options;
}

// Both bounds are included. The value must be digits from start to end; blanks, a sign or a unit
// are refused.
long long whole_number_option(std::string_view option, std::string_view value, long long least,
                              long long most) {
  long long number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character it cannot use, so "12s" is caught by the end pointer
  // and an overflow by the error code. The test for '-' is needed for "-0", which would pass a
  // lower bound of 0. Testing for empty first keeps front() valid.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      value.front() == '-' || number < least || number > most)
    usage_error("--" + std::string(option) + ": \"" + std::string(value) +
                "\" is not a whole number from " + std::to_string(least) + " to " +
                std::to_string(most));
  return number;
}

namespace {

// A variable that is set but empty counts as not set, so it neither selects a connection nor
// conflicts with the other variable.
std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// The connection string of a --connect-file: a regular file that neither its group nor others
// may read or write, holding one line besides blank lines and comments.
std::string read_connect_file(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a named pipe without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. Both kinds of file are then refused below.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) usage_error("--connect-file: cannot read " + path + ": " + std::strerror(errno));
  struct stat status {};
  std::string text;
  // Problems are collected here instead of raised at once, because usage_error leaves the function
  // and the descriptor has to be closed first.
  std::string refusal;
  // The checks use the open descriptor, not the path, so they apply to the very file that is read
  // even if the path is replaced meanwhile. The mask 077 covers group and others: mode 0600
  // passes, 0640 leaves 040 and is refused.
  if (fstat(fd, &status) != 0)
    refusal = std::strerror(errno);
  else if (!S_ISREG(status.st_mode))
    refusal = "it is not a regular file";
  else if ((status.st_mode & 077) != 0)
    refusal = "others than its owner may read it (chmod 600 " + path + ")";
  char buffer[4096];
  // A refusal from the checks above stops the loop before the first read. The size is tested after
  // each block, so text never grows beyond 65536 bytes by more than one buffer.
  for (ssize_t n = 0; refusal.empty() && (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) refusal = std::strerror(errno);
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 65536) refusal = "it is longer than a connection string";
  }
  close(fd);
  if (!refusal.empty()) usage_error("--connect-file: " + path + ": " + refusal);
  std::optional<std::string> connection;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // getline removes only the line feed; in a file with CRLF line ends the carriage return would
    // become part of the connection string.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!list_line(line)) continue;
    if (connection) usage_error("--connect-file: " + path + " holds more than one line");
    // Blanks at the end stay: they may be part of a password.
    connection = line.substr(line.find_first_not_of(" \t"));
  }
  if (!connection) usage_error("--connect-file: " + path + " holds no connection string");
  return *connection;
}

}  // namespace

SessionOptions read_session_options(const Arguments& arguments) {
  SessionOptions options;
  const int given = (arguments.given("connect") ? 1 : 0) + (arguments.given("dsn") ? 1 : 0) +
                    (arguments.given("connect-file") ? 1 : 0);
  if (given > 1) usage_error("--connect, --dsn and --connect-file exclude each other");
  // Filled by position, so the order of the first three members matters: connect, dsn, trace file.
  options.connection = {arguments.value("connect"), arguments.value("dsn"),
                        arguments.value("odbc-trace")};
  if (const auto file = arguments.value("connect-file"))
    options.connection.connect = read_connect_file(*file);
  // The environment is read only when no connection option was given, so an option overrides both
  // variables, even two that would exclude each other. With neither set, both members stay empty.
  if (given == 0) {
    options.connection.connect = environment_value("STOCKLOC_CONNECT");
    options.connection.dsn = environment_value("STOCKLOC_DSN");
    if (options.connection.connect && options.connection.dsn)
      usage_error("STOCKLOC_CONNECT and STOCKLOC_DSN exclude each other");
  }
  // Comes after every source has been resolved, so a password from the file or the environment is
  // noticed as well as one from --connect. Only a connection string is examined; a data source
  // name is not.
  if (options.connection.odbc_trace_file && options.connection.connect &&
      db::has_secret(*options.connection.connect)) {
    if (!arguments.given("odbc-trace-secrets"))
      usage_error(
          "--odbc-trace: the driver manager writes the connection string into its trace as it "
          "is, password included; give --odbc-trace-secrets to write it all the same");
    std::cerr << "stockloc: warning: " << *options.connection.odbc_trace_file
              << " (--odbc-trace) will hold the connection's password in clear\n";
  }
  options.trace_file = arguments.value("trace");
  // "0" is refused, and the upper bound of 86400 makes the cast to int lossless.
  if (const auto timeout = arguments.value("timeout"))
    options.connection.timeout =
        static_cast<int>(whole_number_option("timeout", *timeout, 1, 86400));
  // Without the option the member keeps its own default.
  if (const auto cache = arguments.value("statement-cache")) {
    if (*cache != "on" && *cache != "off")
      usage_error("--statement-cache: \"" + *cache + "\" is neither on nor off");
    options.connection.statement_cache = *cache == "on";
  }
  options.suite_root = arguments.value("suite-root");
  if (arguments.given("json") && arguments.given("csv"))
    usage_error("--json and --csv exclude each other");
  if (arguments.given("json")) options.format = OutputFormat::json;
  if (arguments.given("csv")) options.format = OutputFormat::csv;
  options.quiet = arguments.given("quiet");
  return options;
}

}  // namespace stockloc::host
