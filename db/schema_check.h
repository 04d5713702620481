// Whether a database holds what the entries' statements expect, read-only: `stockloc db check`.
//
// Compares the tables the connection reaches with the engine's schema script
// (schema_shape.h): every column the statements read, with the schema's type and width;
// the indexes the statements search by and the primary keys; codes compared bytewise (the
// code columns' collation: PostgreSQL "C" or POSIX, MariaDB a binary one, SQLite RTRIM); on
// SQLite codes stored padded to their width and the file's integrity; on PostgreSQL the
// schema's statistics targets; and the session settings of the connection contract
// (include/stockloc.h). Nothing is written: every statement is a SELECT, a catalog read or a
// PRAGMA that reads.
#pragma once

#include <sql.h>

#include <string>
#include <vector>

#include "db/loader.h"

namespace stockloc::db {

struct Finding {
  std::string check;   // "table", "access", "column", "type", "primary key", "index",
                       // "collation", "padding", "integrity", "statistics", "session"
  std::string table;   // the schema's name of the table, or empty
  std::string column;  // or empty
  std::string problem;
  std::string remedy;  // what to do, often the statement that mends it
};

// The findings on a connection prepared as the hosts prepare theirs (configure_session).
// Throws Error when the catalogs cannot be read at all.
std::vector<Finding> check_database(SQLHDBC dbc, Engine engine);

// The findings on a connection as it was opened, before any setting of a host: what a host
// that sets nothing itself gets (MariaDB: PAD_CHAR_TO_FULL_LENGTH in sql_mode, from the
// server's sql_mode or the connection's own InitStmt). Nothing on the other engines, whose
// settings a host can only make in its session (checked by check_database).
std::vector<Finding> check_opened_session(SQLHDBC dbc, Engine engine);

}  // namespace stockloc::db
