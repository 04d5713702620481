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

std::vector<std::string> schema_statements(Engine engine) {
  return split_statements(schema_script(engine));
}

void create_schema(SQLHDBC dbc, Engine engine) {
  for (const std::string& statement : schema_statements(engine)) execute(dbc, statement);
}

std::vector<std::string> schema_tables(Engine engine) {
  std::vector<std::string> tables;
  constexpr std::string_view kCreate = "CREATE TABLE ";
  for (const std::string& statement : split_statements(schema_script(engine))) {
    const std::size_t at = statement.find(kCreate);
    if (at == std::string::npos) continue;
    const std::size_t begin = at + kCreate.size();
    const std::size_t end = statement.find_first_of(" (\n", begin);
    tables.push_back(statement.substr(begin, end - begin));
  }
  return tables;
}

std::optional<std::string> existing_schema_table(SQLHDBC dbc, Engine engine) {
  for (const std::string& table : schema_tables(engine)) {
    try {
      query(dbc, "SELECT 1 FROM " + table + " WHERE 1 = 0");
      return table;
    } catch (const Error&) {
      // not there (or not readable): the schema's statement will say which
    }
  }
  return std::nullopt;
}

void drop_schema(SQLHDBC dbc, Engine engine) {
  const std::vector<std::string> tables = schema_tables(engine);
  for (auto table = tables.rbegin(); table != tables.rend(); ++table)
    execute(dbc, "DROP TABLE IF EXISTS " + *table);
}

}  // namespace stockloc::db
