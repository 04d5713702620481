// What the schema script of an engine declares, read from the script itself: each table's
// columns with their types, widths and collations, its primary key, its indexes, and the
// planner settings of its columns. `stockloc db check` compares a database with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/loader.h"

namespace stockloc::db {

// A column's type as the schema writes it: "CHAR" with its length, "DECIMAL" with precision
// and scale, "INTEGER", "BIGINT".
struct ColumnType {
  std::string base;          // upper case
  long length = 0;           // CHAR length, DECIMAL precision; 0 when the type has none
  long scale = 0;            // DECIMAL scale
  std::string text() const;  // "CHAR(16)", "DECIMAL(11,3)", "INTEGER"
  friend bool operator==(const ColumnType&, const ColumnType&) = default;
};

struct ColumnShape {
  std::string name;
  ColumnType type;
  std::string collation;   // as written after COLLATE ("RTRIM", "\"C\""), or empty
  std::string definition;  // the column's whole line, without the trailing comma
  bool surrogate = false;  // the numbered key no statement names (<prefix>_ROW_ID)
};

struct IndexShape {
  std::string name;
  std::vector<std::string> columns;
  std::string statement;  // the schema's CREATE INDEX, on one line
};

struct StatisticsShape {
  std::string column;
  long target = 0;
  std::string statement;  // the schema's ALTER TABLE ... SET STATISTICS, on one line
};

struct TableShape {
  std::string name;
  std::vector<ColumnShape> columns;
  std::vector<std::string> primary_key;  // its columns; empty when the key is the surrogate
  std::vector<IndexShape> indexes;
  std::vector<StatisticsShape> statistics;
  bool has_primary_key = false;  // natural or surrogate

  const ColumnShape* column(std::string_view name) const;
};

// The tables of the engine's schema script, in its order.
std::vector<TableShape> schema_shape(Engine engine);

// One CREATE TABLE statement read as the schema's are (columns, collations, keys; names
// unquoted), such as SQLite keeps for each table; constraints other than keys are passed over.
TableShape parse_create_table(std::string_view statement);
// A type as written ("CHAR(16)", "numeric(11,3)"), its base in upper case.
ColumnType parse_type(std::string_view text);

// The statement on one line: runs of white space made one space.
std::string one_line(std::string_view statement);

}  // namespace stockloc::db
