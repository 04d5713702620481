#include "host/cli/session_options.h"

#include <charconv>

#include "host/calls/failure.h"

namespace stockloc::host {

const std::vector<OptionSpec>& convention_options() {
  static const std::vector<OptionSpec> options = {
      {"help", "", "show the options of the command (also -h)"},
      {"version", "", "show the version of stockloc"},
  };
  return options;
}

const std::vector<OptionSpec>& session_options() {
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> own = {
        {"connect", "STRING", "ODBC connection string (default: the embedded sample database)"},
        {"dsn", "NAME", "ODBC data source name"},
        {"trace", "FILE",
         "write every statement to FILE: the text with its bound values, each ODBC call's "
         "result and time, the rows fetched (mode 0600)"},
        {"odbc-trace", "FILE", "write the driver manager's own trace of every ODBC call to FILE"},
        {"timeout", "SECONDS",
         "a statement of the entries that runs longer fails (a failed read, 09999)"},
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

long long whole_number_option(std::string_view option, std::string_view value, long long least,
                              long long most) {
  long long number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      value.front() == '-' || number < least || number > most)
    usage_error("--" + std::string(option) + ": \"" + std::string(value) +
                "\" is not a whole number from " + std::to_string(least) + " to " +
                std::to_string(most));
  return number;
}

SessionOptions read_session_options(const Arguments& arguments) {
  SessionOptions options;
  options.connection = {arguments.value("connect"), arguments.value("dsn"),
                        arguments.value("odbc-trace")};
  options.trace_file = arguments.value("trace");
  if (options.connection.connect && options.connection.dsn)
    usage_error("--connect and --dsn exclude each other");
  if (const auto timeout = arguments.value("timeout"))
    options.connection.timeout =
        static_cast<int>(whole_number_option("timeout", *timeout, 1, 86400));
  options.suite_root = arguments.value("suite-root");
  if (arguments.given("json") && arguments.given("csv"))
    usage_error("--json and --csv exclude each other");
  if (arguments.given("json")) options.format = OutputFormat::json;
  if (arguments.given("csv")) options.format = OutputFormat::csv;
  options.quiet = arguments.given("quiet");
  return options;
}

}  // namespace stockloc::host
