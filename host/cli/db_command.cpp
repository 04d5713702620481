// stockloc db init [--sample] [--replace]: creates the tables the entries read (and fills them
// with the sample data set) on the connected database: SQLite, PostgreSQL or MariaDB.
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

int run_db(std::span<const std::string> words) {
  const std::optional<Arguments> arguments = parse_command(words, *find_command("db"));
  if (!arguments) return kExitOk;
  const auto& positional = arguments->positional();
  if (positional.size() != 1 || positional.front() != "init")
    usage_error("the db command is: stockloc db init [--sample] [--replace]");
  const SessionOptions session = read_session_options(*arguments);
  const ConnectionOptions& connection = session.connection;
  const std::unique_ptr<StatementTrace> trace = start_traces(session);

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
          .usage = {"init [--sample] [--replace] [--connect STRING | --dsn NAME]"},
          .summary = "creates the schema (and the sample data) on the connected database",
          .details = "Without --connect or --dsn: rebuilds the embedded sample database.\n",
          .options = options(),
          .words = {"init"},
          .run = &run_db};
}

}  // namespace stockloc::host
