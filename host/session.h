// What every command that calls an entry shares: the context fields (company, unit, database
// kind), the suite tree and the connection.
//
// Defaults: --company 01, --unit NORTE (those of the sample data set), --db-kind the engine
// of the connection in capitals ("SQLITE", "POSTGRESQL", "MARIADB"; blank for another).
// Only "SQLSERVER" changes what the entries do (a statement option).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/fields.h"
#include "host/connection.h"
#include "host/options.h"
#include "host/report.h"
#include "host/suite.h"
#include "stockloc.h"

namespace stockloc::host {

// The options every command takes.
extern const std::vector<OptionSpec> kCommonOptions;

// The options of a command followed by the common ones.
std::vector<OptionSpec> with_common_options(std::vector<OptionSpec> own);

// The context fields and where to connect, checked but not yet used.
struct SessionOptions {
  Text<STOCKLOC_COMPANY_LEN> company;
  Text<STOCKLOC_UNIT_LEN> unit;
  std::optional<Text<STOCKLOC_DB_KIND_LEN>> db_kind;
  ConnectionOptions connection;
  std::optional<std::string> suite_root;
  bool json = false;
};

SessionOptions read_session_options(const Arguments& arguments);

// The words of a command that calls an entry, parsed against its options, and the session
// options among them; nothing when --help is given, after `print_help` has shown the help.
struct CommandLine {
  Arguments arguments;
  SessionOptions session;
};
std::optional<CommandLine> read_command_line(std::span<const std::string> words,
                                             std::span<const OptionSpec> option_table,
                                             void (*print_help)());

// The suite and the connection, open.
class Session {
 public:
  // Loads `program` (and what it calls) and connects; Failure (exit 3) when either fails.
  Session(const SessionOptions& options, const SuiteProgram& program);

  void* entry() const { return entry_; }
  Connection& connection() { return *connection_; }
  bool json() const { return json_; }

  // Fresh copies of the context fields for one call.
  Text<STOCKLOC_COMPANY_LEN> company() const { return company_; }
  Text<STOCKLOC_UNIT_LEN> unit() const { return unit_; }
  Text<STOCKLOC_DB_KIND_LEN> db_kind() const { return db_kind_; }

  // The context fields as report inputs.
  void add_context_inputs(CallReport& report) const;

 private:
  Text<STOCKLOC_COMPANY_LEN> company_;
  Text<STOCKLOC_UNIT_LEN> unit_;
  Text<STOCKLOC_DB_KIND_LEN> db_kind_;
  bool json_;
  void* entry_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace stockloc::host
