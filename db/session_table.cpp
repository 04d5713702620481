// A table of the connection's own session in place of a table of the schema: the schema's own
// statements for the table and its indexes, made temporary.
#include <string>
#include <vector>

#include "db/loader.h"

namespace stockloc::db {

namespace {

bool starts_with_word(std::string_view statement, std::string_view words, std::size_t& at) {
  at = statement.find_first_not_of(" \t\r\n");
  return at != std::string_view::npos && statement.substr(at, words.size()) == words;
}

// The name a CREATE statement gives after `words` ("CREATE TABLE ", "CREATE INDEX ").
std::string created_name(std::string_view statement, std::size_t begin) {
  const std::size_t end = statement.find_first_of(" (\n", begin);
  return std::string(statement.substr(begin, end - begin));
}

// The table an index statement is made on: the word after " ON ".
std::string indexed_table(std::string_view statement) {
  const std::size_t on = statement.find(" ON ");
  if (on == std::string_view::npos) return {};
  return created_name(statement, on + 4);
}

}  // namespace

std::string session_table_name(Engine engine, std::string_view table) {
  switch (engine) {
    case Engine::sqlite:
      return "temp." + std::string(table);
    case Engine::postgresql:
      return "pg_temp." + std::string(table);
    case Engine::mariadb:
      // A temporary table has no schema of its own there: while it exists, its name means it.
      return std::string(table);
  }
  return std::string(table);
}

std::vector<std::string> session_table_statements(Engine engine, std::string_view table) {
  constexpr std::string_view kTable = "CREATE TABLE ";
  constexpr std::string_view kIndex = "CREATE INDEX ";
  std::vector<std::string> statements;
  for (const std::string& statement : schema_statements(engine)) {
    std::size_t at = 0;
    if (starts_with_word(statement, kTable, at) &&
        created_name(statement, at + kTable.size()) == table) {
      statements.insert(statements.begin(), statement.substr(0, at) + "CREATE TEMPORARY TABLE " +
                                                statement.substr(at + kTable.size()));
    } else if (starts_with_word(statement, kIndex, at) && indexed_table(statement) == table) {
      statements.push_back(statement);
    }
  }
  if (statements.empty()) throw Error("42S02", "the schema has no table " + std::string(table));
  return statements;
}

void create_session_table(SQLHDBC dbc, Engine engine, std::string_view table) {
  const std::vector<std::string> statements = session_table_statements(engine, table);
  execute(dbc, statements.front());
  try {
    for (std::size_t i = 1; i < statements.size(); ++i) execute(dbc, statements[i]);
    if (engine == Engine::postgresql) {
      // The table's name must mean the session's own where the reads are made: a search_path
      // that names pg_temp after the schema leaves the name to the shared table, and a pool
      // that balances reads sends them to a server that does not hold the session's table.
      const Rows same =
          query(dbc, "SELECT to_regclass('" + std::string(table) + "') = to_regclass('" +
                         session_table_name(engine, table) + "')");
      // No answer: the read ran where the session's table is not (a pool such as pgpool-II
      // that sends reads to a standby), and so would the entries' reads.
      if (same.size() != 1 || !same[0][0])
        throw Error("42P01",
                    "a read on this connection does not see the session's own table (a pool "
                    "such as pgpool-II sends reads to another server)");
      if (*same[0][0] != "1" && *same[0][0] != "t")
        throw Error("42P01", "the name " + std::string(table) +
                                 " does not mean the session's own table where this "
                                 "connection reads (a pool that balances reads over other "
                                 "servers, or a search_path that names pg_temp after the "
                                 "schema)");
    }
  } catch (...) {
    drop_session_table(dbc, engine, table);
    throw;
  }
}

void drop_session_table(SQLHDBC dbc, Engine engine, std::string_view table) {
  // Named so that no other table can be meant: the shared one is never dropped.
  if (engine == Engine::mariadb)
    execute(dbc, "DROP TEMPORARY TABLE IF EXISTS " + std::string(table));
  else
    execute(dbc, "DROP TABLE IF EXISTS " + session_table_name(engine, table));
}

}  // namespace stockloc::db
