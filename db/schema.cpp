// Creating the tables from the engine's schema script.
#include <string>
#include <vector>

#include "db/embedded.h"
#include "db/loader.h"

namespace stockloc::db {

namespace {

// The statements of a script: "--" comments dropped, split at each ";" outside quotes.
std::vector<std::string> split_statements(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  bool in_quotes = false;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (!in_quotes && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      while (i < script.size() && script[i] != '\n') ++i;
      current += '\n';
      continue;
    }
    if (c == '\'') in_quotes = !in_quotes;
    if (!in_quotes && c == ';') {
      statements.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  statements.push_back(current);
  std::erase_if(statements, [](const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
  });
  return statements;
}

}  // namespace

std::string_view schema_script(Engine engine) {
  switch (engine) {
    case Engine::sqlite:
      return embedded_file("schema/sqlite.sql");
    case Engine::postgresql:
      return embedded_file("schema/postgresql.sql");
    case Engine::mariadb:
      return embedded_file("schema/mariadb.sql");
  }
  throw Error("HY000", "no schema for this engine");
}

void create_schema(SQLHDBC dbc, Engine engine) {
  for (const std::string& statement : split_statements(schema_script(engine)))
    execute(dbc, statement);
}

}  // namespace stockloc::db
