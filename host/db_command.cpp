// stockloc db init [--sample]: creates the tables the entries read (and fills them with the
// sample data set) on the connected database: SQLite, PostgreSQL or MariaDB.
//
// Without --connect or --dsn it rebuilds the embedded sample database in its place (schema and
// sample data, whatever --sample says). Exit status 1 when the database refuses the
// statements (tables that exist already, for one), with the driver's message.
#include <filesystem>
#include <iostream>

#include "db/loader.h"
#include "host/commands.h"
#include "host/connection.h"
#include "host/embedded_database.h"
#include "host/failure.h"
#include "host/json.h"
#include "host/session.h"

namespace stockloc::host {

namespace {

const std::vector<OptionSpec>& options() {
  static const std::vector<OptionSpec> option_table = [] {
    std::vector<OptionSpec> own = {{"sample", "", "also load the sample data set"}};
    for (const OptionSpec& option : kCommonOptions)
      if (option.name == "connect" || option.name == "dsn" || option.name == "trace" ||
          option.name == "json" || option.name == "help")
        own.push_back(option);
    return own;
  }();
  return option_table;
}

void print_help() {
  std::cout << "usage: stockloc db init [--sample] [--connect STRING | --dsn NAME]\n"
               "Creates the schema (and the sample data) on the connected database.\n"
               "Without --connect or --dsn: rebuilds the embedded sample database at\n  "
            << embedded_database_path().string() << "\n\n"
            << describe_options(options());
}

void report(bool json, const std::string& engine, bool sample, const std::string& where) {
  if (json) {
    std::cout << JsonObject()
                     .string("engine", engine)
                     .boolean("schema", true)
                     .boolean("sample", sample)
                     .string("database", where)
                     .str()
              << "\n";
  } else {
    std::cout << "created the schema" << (sample ? " and the sample data" : "") << " on " << engine
              << " (" << where << ")\n";
  }
}

}  // namespace

int run_db(std::span<const std::string> words) {
  const Arguments arguments = parse_arguments(words, options());
  if (arguments.given("help")) {
    print_help();
    return kExitOk;
  }
  const auto& positional = arguments.positional();
  if (positional.size() != 1 || positional.front() != "init")
    usage_error("the db command is: stockloc db init [--sample]");
  ConnectionOptions connection{arguments.value("connect"), arguments.value("dsn"),
                               arguments.value("trace")};
  if (connection.connect && connection.dsn) usage_error("--connect and --dsn exclude each other");
  const bool json = arguments.given("json");

  if (!connection.connect && !connection.dsn) {
    const std::filesystem::path path = embedded_database_path();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) unreachable("cannot remove " + path.string() + ": " + ec.message());
    ensure_embedded_database(path);
    report(json, "sqlite", true, path.string());
    return kExitOk;
  }

  Connection open(connection);
  if (!open.engine())
    unreachable("db init knows SQLite, PostgreSQL and MariaDB; \"" + open.description() +
                "\" reaches another database");
  try {
    db::create_schema(open.dbc(), *open.engine());
    if (arguments.given("sample")) db::load_sample(open.dbc());
  } catch (const db::Error& e) {
    std::cerr << "stockloc: " << e.what() << "\n";
    return kExitCodeSet;
  }
  report(json, std::string(db::engine_name(*open.engine())), arguments.given("sample"),
         open.description());
  return kExitOk;
}

}  // namespace stockloc::host
