/*
 * Turns the words of a command into checked session options, then into an open session whose
 * context fields go into calls and reports. A command's own options are joined with the common
 * ones to form the table that the words are parsed against. Reading the options touches neither
 * the suite nor the database; constructing the session does both.
 */
#include "host/session.h"

#include <algorithm>
#include <cctype>

#include "host/failure.h"
#include "host/field_input.h"

namespace stockloc::host {

const std::vector<OptionSpec> kCommonOptions = {
    {"company", "TEXT", "company, text 2 (default 01)"},
    {"unit", "TEXT", "unit of the company, text 8 (default NORTE)"},
    {"db-kind", "TEXT",
     "database kind, text 15 (default: the engine in capitals; SQLSERVER selects the SQL "
     "Server statement option)"},
    {"connect", "STRING", "ODBC connection string (default: the embedded sample database)"},
    {"dsn", "NAME", "ODBC data source name"},
    {"trace", "FILE", "write the driver manager's trace of every ODBC call to FILE"},
    {"suite-root", "DIR", "the folder that holds PGMS/ (default: found beside the executable)"},
    {"json", "", "one JSON object per result"},
    {"help", "", "show the options of the command"},
};

// The command's own options stay in front: two of its own give a table of eleven.
std::vector<OptionSpec> with_common_options(std::vector<OptionSpec> own) {
  own.insert(own.end(), kCommonOptions.begin(), kCommonOptions.end());
  return own;
}

SessionOptions read_session_options(const Arguments& arguments) {
  SessionOptions options;
  options.company = text_field<STOCKLOC_COMPANY_LEN>({"--company", "company"},
                                                     arguments.value("company").value_or("01"));
  options.unit =
      text_field<STOCKLOC_UNIT_LEN>({"--unit", "unit"}, arguments.value("unit").value_or("NORTE"));
  // Left unset when the option is absent, which tells the Session constructor to derive the kind
  // from the connection's engine.
  if (auto kind = arguments.value("db-kind"))
    options.db_kind = text_field<STOCKLOC_DB_KIND_LEN>({"--db-kind", "db_kind"}, *kind);
  options.connection = {arguments.value("connect"), arguments.value("dsn"),
                        arguments.value("trace")};
  if (options.connection.connect && options.connection.dsn)
    usage_error("--connect and --dsn exclude each other");
  options.suite_root = arguments.value("suite-root");
  options.json = arguments.given("json");
  return options;
}

std::optional<CommandLine> read_command_line(std::span<const std::string> words,
                                             std::span<const OptionSpec> option_table,
                                             void (*print_help)()) {
  Arguments arguments = parse_arguments(words, option_table);
  // Tested before the session options are read, so a bad field value beside --help does not keep
  // the help from showing.
  if (arguments.given("help")) {
    print_help();
    return std::nullopt;
  }
  SessionOptions session = read_session_options(arguments);
  return CommandLine{std::move(arguments), std::move(session)};
}

// Members initialize in the order the class declares them: the program is loaded before the
// connection is opened, so a failed load never connects.
Session::Session(const SessionOptions& options, const SuiteProgram& program)
    : company_(options.company),
      unit_(options.unit),
      json_(options.json),
      entry_(Suite::locate(options.suite_root).load(program)),
      connection_(std::make_unique<Connection>(options.connection)) {
  if (options.db_kind) {
    db_kind_ = *options.db_kind;
  } else if (auto engine = connection_->engine()) {
    std::string name(db::engine_name(*engine));
    // The unsigned char parameter matters: std::toupper is undefined for negative values other
    // than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    db_kind_.set(name);
  }
}

// Appends to the inputs already in the report; db_kind is the value in effect, given or derived.
void Session::add_context_inputs(CallReport& report) const {
  report.inputs.emplace_back("company", std::string(company_.trimmed()));
  report.inputs.emplace_back("unit", std::string(unit_.trimmed()));
  report.inputs.emplace_back("db_kind", std::string(db_kind_.trimmed()));
}

}  // namespace stockloc::host
