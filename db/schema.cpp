// Creating the tables from the engine's schema script.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "db/embedded.h"
#include "db/loader.h"
#include "db/transaction.h"

namespace stockloc::db {

namespace {

// The statements of a script: "--" comments dropped, split at each ";" outside quotes.
std::vector<std::string> split_statements(std::string_view script) {
  // Only the single quote is tracked. A doubled quote inside a literal, as in 'it''s', flips the
  // state twice and so leaves it unchanged.
  std::vector<std::string> statements;
  std::string current;
  bool in_quotes = false;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (!in_quotes && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      while (i < script.size() && script[i] != '\n') ++i;
      // The inner loop stops on the newline and the outer ++i then skips it, so a newline is put
      // back here; without it the words before and after a comment could run together.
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
  // Text after the last ";" counts as a statement too; when it is only white space, the erase
  // below removes it.
  statements.push_back(current);
  std::erase_if(statements, [](const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
  });
  return statements;
}

bool word_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The statement with every table of the schema, named as a whole word, given `prefix`.
std::string with_table_prefix(const std::string& statement, const std::vector<std::string>& tables,
                              std::string_view prefix) {
  // Because "_" belongs to a word, an index named VNDAOERE_KEY is one word and keeps its name,
  // while VNDAOERE alone becomes STOCKLOC_NEW_VNDAOERE. The match is case-sensitive.
  std::string renamed;
  std::size_t i = 0;
  while (i < statement.size()) {
    if (!word_character(statement[i])) {
      renamed += statement[i++];
      continue;
    }
    std::size_t end = i;
    while (end < statement.size() && word_character(statement[end])) ++end;
    const std::string word = statement.substr(i, end - i);
    if (std::find(tables.begin(), tables.end(), word) != tables.end()) renamed += prefix;
    renamed += word;
    i = end;
  }
  return renamed;
}

// A later run finds the leftovers of an interrupted one by these names, so changing a prefix would
// leave such tables behind.
constexpr std::string_view kBuildPrefix = "STOCKLOC_NEW_";
constexpr std::string_view kAsidePrefix = "STOCKLOC_OLD_";

// Goes through the tables in reverse script order, so a table that refers to an earlier one is
// dropped before it.
void drop_tables(SQLHDBC dbc, const std::vector<std::string>& tables, std::string_view prefix) {
  for (auto table = tables.rbegin(); table != tables.rend(); ++table)
    execute(dbc, "DROP TABLE IF EXISTS " + std::string(prefix) + *table);
}

// MariaDB: built beside the tables, put in place by one RENAME TABLE.
void install_by_rename(SQLHDBC dbc, bool replace, bool sample) {
  const std::vector<std::string> tables = schema_tables(Engine::mariadb);
  // Leftovers go first, since the CREATE TABLE and RENAME TABLE below need these names free.
  drop_tables(dbc, tables, kBuildPrefix);
  drop_tables(dbc, tables, kAsidePrefix);
  for (const std::string& statement : split_statements(schema_script(Engine::mariadb)))
    execute(dbc, with_table_prefix(statement, tables, kBuildPrefix));
  if (sample) load_sample(dbc, kBuildPrefix);
  std::vector<std::string> present;
  for (const Row& row : query(dbc,
                              "SELECT TABLE_NAME FROM information_schema.TABLES "
                              "WHERE TABLE_SCHEMA = DATABASE()"))
    if (!row.empty() && row[0]) present.push_back(*row[0]);
  std::string moves;
  std::vector<std::string> aside;
  for (const std::string& table : tables) {
    const bool exists = std::find(present.begin(), present.end(), table) != present.end();
    if (exists && !replace) {
      // Nothing has been moved yet, so dropping the newly built tables leaves the existing ones as
      // they were.
      drop_tables(dbc, tables, kBuildPrefix);
      throw Error("42S01", "the table " + table + " exists already");
    }
    if (exists) {
      // RENAME TABLE works from left to right, so the old table must leave its name before the new
      // one takes it: "A TO STOCKLOC_OLD_A, STOCKLOC_NEW_A TO A".
      moves += (moves.empty() ? "" : ", ") + table + " TO " + std::string(kAsidePrefix) + table;
      aside.push_back(table);
    }
    moves += (moves.empty() ? "" : ", ") + std::string(kBuildPrefix) + table + " TO " + table;
  }
  execute(dbc, "RENAME TABLE " + moves);
  // Runs after the rename has succeeded, and only for the tables that were moved aside.
  drop_tables(dbc, aside, kAsidePrefix);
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
    // Statements without this exact text, such as those that create indexes, are passed over.
    const std::size_t at = statement.find(kCreate);
    if (at == std::string::npos) continue;
    const std::size_t begin = at + kCreate.size();
    // The name ends at a space, "(" or newline. If none follows, end is npos and substr takes the
    // rest of the statement.
    const std::size_t end = statement.find_first_of(" (\n", begin);
    tables.push_back(statement.substr(begin, end - begin));
  }
  return tables;
}

std::optional<std::string> existing_schema_table(SQLHDBC dbc, Engine engine) {
  for (const std::string& table : schema_tables(engine)) {
    try {
      // The condition is false for every row, so success shows that the name resolves and can be
      // read, without fetching data.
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

namespace stockloc::db {

void install_schema(SQLHDBC dbc, Engine engine, bool replace, bool sample) {
  // Must branch before a Transaction is opened, because MariaDB's DDL would commit it midway.
  if (engine == Engine::mariadb) {
    install_by_rename(dbc, replace, sample);
    return;
  }
  // Drop, create and load share this transaction; an exception from one of them skips commit().
  Transaction transaction(dbc);
  if (replace) drop_schema(dbc, engine);
  create_schema(dbc, engine);
  if (sample) load_sample(dbc);
  transaction.commit();
}

}  // namespace stockloc::db
