// stockloc db init [--sample] [--replace]: creates the tables the entries read (and fills them
// with the sample data set) on the connected database: SQLite, PostgreSQL or MariaDB.
// stockloc db check: whether the database holds what the entries expect (db/schema_check.h),
// one line per finding with what to do; exit status 0 when all hold, 1 with findings, 3 when
// the database cannot be read.
//
// Without --connect or --dsn it rebuilds the embedded sample database in its place (schema and
// sample data, whatever --sample says): a new file, renamed over the old one. On a database
// that holds a table of the schema already it says which one and stops (exit status 1);
// --replace drops the schema's tables and creates them anew. All or nothing on every engine
// (db::install_schema): interrupted at any moment, the database holds what it held before or
// the whole new schema and data. A statement the database refuses ends it with status 1 and
// the driver's message.
#include <filesystem>
#include <iostream>

#include "db/loader.h"
#include "db/schema_check.h"
#include "host/calls/failure.h"
#include "host/calls/report.h"
#include "host/cli/commands.h"
#include "host/cli/session_options.h"
#include "host/session/connection.h"
#include "host/session/embedded_database.h"
#include "host/session/session.h"

namespace stockloc::host {

namespace {

const std::vector<OptionSpec>& options() {
  static const std::vector<OptionSpec> option_table = [] {
    std::vector<OptionSpec> own = {
        {"sample", "", "also load the sample data set"},
        {"replace", "", "drop the tables of the schema that exist, then create them anew"},
    };
    for (const OptionSpec& option : session_options())
      if (option.name != "suite-root" && option.name != "csv") own.push_back(option);
    return own;
  }();
  return option_table;
}

void report(const SessionOptions& session, const std::string& engine, bool sample, bool replaced,
            const std::string& where) {
  if (session.quiet) return;
  if (session.format == OutputFormat::json) {
    std::cout << json_line(Json{{"engine", engine},
                                {"schema", true},
                                {"sample", sample},
                                {"replaced", replaced},
                                {"database", where}})
              << "\n";
  } else {
    std::cout << (replaced ? "replaced" : "created") << " the schema"
              << (sample ? " and the sample data" : "") << " on " << engine << " (" << where
              << ")\n";
  }
}

// "TABLE.COLUMN", "TABLE", or what else the finding concerns.
std::string finding_place(const db::Finding& finding) {
  if (finding.table.empty()) return finding.check == "integrity" ? "the file" : finding.check;
  return finding.column.empty() ? finding.table : finding.table + "." + finding.column;
}

// stockloc db check: one line per finding with what to do, then one line that sums them up.
int run_check(const SessionOptions& session) {
  Connection open(session.connection);
  if (!open.engine())
    unreachable("db check knows SQLite, PostgreSQL and MariaDB; \"" + open.description() +
                "\" reaches another database");
  const db::Engine engine = *open.engine();
  std::vector<db::Finding> findings;
  try {
    findings = db::check_database(open.dbc(), engine);
    const db::Connection opened(open.connection_string());
    for (db::Finding& finding : db::check_opened_session(opened.dbc(), engine))
      findings.push_back(std::move(finding));
  } catch (const db::Error& e) {
    unreachable("cannot read the catalogs of " + open.description() + ": " + e.what());
  }
  const std::string engine_text(db::engine_name(engine));
  if (session.quiet) {
  } else if (session.format == OutputFormat::json) {
    Json list = Json::array();
    for (const db::Finding& f : findings)
      list.push_back(Json{{"check", f.check},
                          {"table", f.table.empty() ? Json() : Json(f.table)},
                          {"column", f.column.empty() ? Json() : Json(f.column)},
                          {"finding", f.problem},
                          {"remedy", f.remedy}});
    std::cout << json_line(Json{{"engine", engine_text},
                                {"database", open.description()},
                                {"sound", findings.empty()},
                                {"findings", list}})
              << "\n";
  } else {
    for (const db::Finding& f : findings)
      std::cout << finding_place(f) << ": " << f.problem << "; to mend: " << f.remedy << "\n";
    if (findings.empty())
      std::cout << "the database holds what the entries need on " << engine_text << " ("
                << open.description() << ")\n";
    else
      std::cout << findings.size() << (findings.size() == 1 ? " finding" : " findings") << " on "
                << engine_text << " (" << open.description() << ")\n";
  }
  return findings.empty() ? kExitOk : kExitCodeSet;
}

int run_db(std::span<const std::string> words) {
  const std::optional<Arguments> arguments = parse_command(words, *find_command("db"));
  if (!arguments) return kExitOk;
  const auto& positional = arguments->positional();
  if (positional.size() != 1 || (positional.front() != "init" && positional.front() != "check"))
    usage_error("the db command is: stockloc db init [--sample] [--replace], or stockloc db check");
  const SessionOptions session = read_session_options(*arguments);
  const ConnectionOptions& connection = session.connection;
  const std::unique_ptr<StatementTrace> trace = start_traces(session);
  if (positional.front() == "check") {
    for (const char* option : {"sample", "replace"})
      if (arguments->given(option))
        usage_error("--" + std::string(option) + " belongs to db init, not db check");
    return run_check(session);
  }

  if (!connection.connect && !connection.dsn) {
    const std::filesystem::path path = embedded_database_path();
    build_embedded_database(path);
    report(session, "sqlite", true, true, path.string());
    return kExitOk;
  }

  Connection open(connection);
  if (!open.engine())
    unreachable("db init knows SQLite, PostgreSQL and MariaDB; \"" + open.description() +
                "\" reaches another database");
  const db::Engine engine = *open.engine();
  const bool replace = arguments->given("replace");
  try {
    if (!replace)
      if (const auto table = db::existing_schema_table(open.dbc(), engine)) {
        std::cerr << "stockloc: the table " << *table << " exists already on " << open.description()
                  << " (stockloc db init --replace drops and recreates "
                  << "the tables)\n";
        return kExitCodeSet;
      }
    db::install_schema(open.dbc(), engine, replace, arguments->given("sample"));
  } catch (const db::Error& e) {
    std::cerr << "stockloc: " << e.what() << "\n";
    return kExitCodeSet;
  }
  report(session, std::string(db::engine_name(engine)), arguments->given("sample"), replace,
         open.description());
  return kExitOk;
}

}  // namespace

CommandSpec db_command() {
  return {.name = "db",
          .usage = {"init [--sample] [--replace] [--connect STRING | --dsn NAME]",
                    "check [--json] [--connect STRING | --dsn NAME]"},
          .summary = "creates the schema (and the sample data), or checks a database",
          .details =
              "init creates the schema's tables (and the sample data), all or nothing; without\n"
              "--connect or --dsn it rebuilds the embedded sample database.\n"
              "check reads the database and prints one line per finding with what to do: a\n"
              "table or column the statements read that is missing or of another type or width,\n"
              "an index they need, a primary key, code columns not compared bytewise, codes not\n"
              "stored padded (SQLite), a damaged file (SQLite), the schema's statistics targets\n"
              "(PostgreSQL) and the session settings of the connection contract. It writes\n"
              "nothing. Exit status 0 when all hold, 1 with findings, 3 when it cannot read.\n",
          .options = options(),
          .words = {"init", "check"},
          .run = &run_db};
}

}  // namespace stockloc::host
